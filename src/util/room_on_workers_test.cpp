/*
 * Runs ReserveOnWorkers on lists that may already hold items, with and without slices, then fills
 * the reserved room on the calling thread. It checks that the earlier items survive, that the size
 * stays as it was and that filling up to the count does not move the storage.
 */
#include "util/room_on_workers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/parallel_slices.h"

namespace deploycore {
namespace {

TEST(ReserveOnWorkers, MakesRoomAndKeepsTheItemsThere) {
  struct Case {
    unsigned threads;
    std::size_t before;
    std::size_t count;
    bool withSlices;
  };
  // Large enough to be prepared in stretches on several threads, small
  // enough to be a plain reserve, and without slices.
  const Case cases[] = {{4, 1000, 3'000'000, true},
                        {4, 0, 1'000'000, true},
                        {4, 10, 100, true},
                        {1, 5000, 2'000'000, true},
                        {4, 1000, 2'000'000, false}};
  // With 4-byte items the first case leaves room for at least 2,999,000 more, about 12 MB and so
  // above the limit of 4 * 256 KiB; 10 items with room for 100 stay far below it.
  for (const Case& c : cases) {
    ParallelSlices slices(c.threads);
    std::vector<std::uint32_t> items;
    for (std::size_t i = 0; i < c.before; ++i) items.push_back(static_cast<std::uint32_t>(i * 7));
    ReserveOnWorkers(items, c.count, c.withSlices ? &slices : nullptr);
    ASSERT_GE(items.capacity(), c.count);
    ASSERT_EQ(items.size(), c.before);
    const std::uint32_t* const room = items.data();
    for (std::size_t i = c.before; i < c.count; ++i)
      items.push_back(static_cast<std::uint32_t>(i * 7));
    EXPECT_EQ(items.data(), room) << "the list moved while it filled its reserved room";
    for (std::size_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(items[i], static_cast<std::uint32_t>(i * 7)) << "item " << i;
    }
  }
}

}  // namespace
}  // namespace deploycore
