/*
 * Checks that a parallel release drops the list's hold on its entries, with one thread and with
 * four, by watching them through weak pointers.
 */
#include "files/entry_release.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "util/parallel_slices.h"

namespace deploycore {
namespace {

TEST(ReleaseEntries, LetsGoOfEveryEntryOnAnyNumberOfThreadsAndLeavesTheListEmpty) {
  for (const unsigned threads : {1u, 4u}) {
    FileItems entries;
    std::vector<std::weak_ptr<FileItem>> watched;
    for (int i = 0; i < 5000; ++i) {
      entries.push_back(std::make_shared<FileItem>());
      watched.push_back(entries.back());
    }
    // An entry held elsewhere stays: only the list's hold goes.
    const FileItemPtr kept = entries[1234];
    ParallelSlices slices(threads);
    ReleaseEntries(entries, slices);
    EXPECT_TRUE(entries.empty());
    std::size_t alive = 0;
    // A weak pointer expires with the last shared owner, so of 5000 entries only the one in `kept`
    // counts as alive.
    for (const auto& entry : watched) alive += entry.expired() ? 0 : 1;
    EXPECT_EQ(alive, 1u) << threads << " threads";
    EXPECT_FALSE(watched[1234].expired());
  }
}

}  // namespace
}  // namespace deploycore
