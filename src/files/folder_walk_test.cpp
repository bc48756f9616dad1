#include "files/folder_walk.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/file_system.h"
#include "platform/testing/switchable_file_system.h"
#include "platform/testing/temp_folder.h"
#include "util/parallel_slices.h"

namespace deploycore {
namespace {

using Entry = std::tuple<std::string, std::string, std::string>;  // FQName, RelName, Attr

// The items are held by pointer, so two walks are compared by these texts and not by the lists
// themselves.
std::vector<Entry> EntriesOf(const FileItems& items) {
  std::vector<Entry> entries;
  for (const FileItemPtr& item : items) {
    entries.emplace_back(item->getFQName(), item->RelName(), item->Attr());
  }
  return entries;
}

/// The native file system, noting the threads that list with it; it says it
/// takes concurrent calls only when told to.
class ListingThreads : public platform::testing::SwitchableFileSystem {
 public:
  ListingThreads(platform::FileSystem& inner, bool concurrent)
      : SwitchableFileSystem(inner), _Concurrent(concurrent) {}
  bool concurrentSafe() const override { return _Concurrent; }
  std::vector<platform::DirectoryRow> listDirectory(const std::string& mask,
                                                    const std::optional<std::string>& selection,
                                                    platform::ListingGaps& gaps) override {
    {
      // Guards the set only. The listing itself runs after the lock is released, so workers can
      // still list at the same time.
      const std::lock_guard<std::mutex> lock(_Lock);
      threads.insert(std::this_thread::get_id());
    }
    return SwitchableFileSystem::listDirectory(mask, selection, gaps);
  }
  std::set<std::thread::id> threads;

 private:
  bool _Concurrent;
  std::mutex _Lock;
};

/// The native file system, but the listing of one folder throws, as a
/// listing that runs out of memory does.
class ThrowingListing : public platform::testing::SwitchableFileSystem {
 public:
  ThrowingListing(platform::FileSystem& inner, std::string fragment)
      : SwitchableFileSystem(inner), _Fragment(std::move(fragment)) {}
  bool concurrentSafe() const override { return true; }
  std::vector<platform::DirectoryRow> listDirectory(const std::string& mask,
                                                    const std::optional<std::string>& selection,
                                                    platform::ListingGaps& gaps) override {
    if (mask.find(_Fragment) != std::string::npos) throw std::runtime_error("listing " + mask);
    return SwitchableFileSystem::listDirectory(mask, selection, gaps);
  }

 private:
  std::string _Fragment;
};

FileItems Walk(platform::FileSystem& fileSystem, const std::string& start, unsigned workers) {
  ParallelSlices executor(workers);
  return WalkFolders(fileSystem, start, start, nullptr, WalkedFolders::Plain, &executor);
}

class FolderWalk : public ::testing::Test {
 protected:
  platform::testing::TempFolder folder;

  void SetUp() override {
    for (const char* name : {"root\\a.txt", "root\\b\\c.txt", "root\\b\\d\\e.txt", "root\\f\\g.txt",
                             "root\\f\\h\\i\\j.txt", "root\\z.txt"}) {
      ASSERT_TRUE(folder.writeFile(name, name));
    }
    ASSERT_TRUE(folder.makeFolder("root\\b\\empty"));
    for (int top = 0; top < 20; ++top) {
      for (int file = 0; file < 5; ++file) {
        ASSERT_TRUE(folder.writeFile(
            "root\\wide\\w" + std::to_string(top) + "\\x" + std::to_string(file) + ".txt", "x"));
      }
    }
  }
  FileItems walk(platform::FileSystem& fileSystem, unsigned workers) {
    ParallelSlices executor(workers);
    return WalkFolders(fileSystem, folder.pathOf("root\\b\\"), folder.pathOf("root\\"), nullptr,
                       WalkedFolders::Plain, &executor);
  }
};

TEST_F(FolderWalk, GoesBreadthFirstWithSubfoldersBeforeTheirContent) {
  // Going depth first would put "e.txt" straight after "d\"; here "empty\" comes between them, and
  // adds nothing of its own later.
  const std::vector<std::string> expected = {".\\b\\c.txt", ".\\b\\d\\", ".\\b\\empty\\",
                                             ".\\b\\d\\e.txt"};
  for (unsigned workers : {1u, 8u}) {
    std::vector<std::string> names;
    for (const FileItemPtr& item : walk(platform::NativeFileSystem(), workers)) {
      names.push_back(item->RelName());
    }
    EXPECT_EQ(names, expected) << workers << " workers";
  }
}

TEST_F(FolderWalk, ManyWorkersFindTheSameEntriesInTheSameOrderAsOne) {
  const std::string start = folder.pathOf("root\\");
  const FileItems one = Walk(platform::NativeFileSystem(), start, 1);
  // The seven folders are b, b\d, b\empty, f, f\h, f\h\i and wide; the start folder itself is not
  // an entry. That makes 133 in all.
  EXPECT_EQ(one.size(), 6u + 7u + 20u + 100u) << "files, folders, wide\\w*, their files";
  for (unsigned workers : {2u, 8u, 16u}) {
    const FileItems many = Walk(platform::NativeFileSystem(), start, workers);
    EXPECT_EQ(EntriesOf(many), EntriesOf(one)) << workers << " workers";
  }
}

TEST_F(FolderWalk, ListsOnTheCallingThreadOnlyUnlessTheFileSystemTakesConcurrentCalls) {
  const std::string start = folder.pathOf("root\\");
  ListingThreads serial(platform::NativeFileSystem(), false);
  const FileItems one = Walk(serial, start, 8);
  EXPECT_EQ(serial.threads, std::set<std::thread::id>{std::this_thread::get_id()});

  // The first few folders are listed on the calling thread (a small tree
  // needs no threads), the rest by the workers.
  ListingThreads concurrent(platform::NativeFileSystem(), true);
  const FileItems many = Walk(concurrent, start, 8);
  EXPECT_GT(concurrent.threads.size(), 1u) << "workers list";
  EXPECT_EQ(EntriesOf(many), EntriesOf(one));

  // A tree of a few folders is listed on the calling thread alone.
  ListingThreads small(platform::NativeFileSystem(), true);
  Walk(small, folder.pathOf("root\\b\\"), 8);
  EXPECT_EQ(small.threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

// A worker's listing that throws ends the walk with its exception on the
// calling thread, instead of leaving it waiting for that folder for ever.
TEST_F(FolderWalk, AListingThatThrowsOnAWorkerEndsTheWalkWithItsException) {
  // Far in the walk's order: past the folders the calling thread lists.
  ThrowingListing throwing(platform::NativeFileSystem(), "\\wide\\w17\\");
  EXPECT_THROW(Walk(throwing, folder.pathOf("root\\"), 8), std::runtime_error);
  // Each time, however the workers meet it.
  for (int round = 0; round < 20; ++round) {
    EXPECT_THROW(Walk(throwing, folder.pathOf("root\\"), 4), std::runtime_error) << round;
  }
}

}  // namespace
}  // namespace deploycore
