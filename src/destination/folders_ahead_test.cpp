/*
 * Runs the folder preparation on the native file system inside a temporary folder and compares its
 * record with what is on disk. One test mixes missing, existing, blocked, taken and known folders
 * in a single call, marks some as reached and undoes the rest. The other builds a wide three-level
 * tree on many threads, where a wrong creation order would show as an error.
 */
#include "destination/folders_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/file_system.h"
#include "platform/testing/temp_folder.h"

namespace deploycore {
namespace {

class FoldersAheadTest : public ::testing::Test {
 protected:
  // The order of these members matters: destination is built from folder, and bounds from
  // destination.
  platform::testing::TempFolder folder;
  platform::FileSystem& fileSystem = platform::NativeFileSystem();
  std::string destination = folder.pathOf("dest");
  FolderBounds bounds{destination};
  FoldersAhead ahead;

  // The destination must exist beforehand, as prepare only makes folders below it.
  void SetUp() override { ASSERT_TRUE(folder.makeFolder("dest")); }
  std::string in(const std::string& name) const { return destination + "\\" + name; }
};

TEST_F(FoldersAheadTest, MakesWhatTheCopiesNeedAsTheLoopWouldAndUndoesWhatItDidNotReach) {
  ASSERT_TRUE(folder.makeFolder("dest\\have"));
  ASSERT_TRUE(folder.writeFile("dest\\file", "a file where a folder goes"));
  ASSERT_TRUE(folder.makeFolder("dest\\known"));
  ParallelSlices slices(4);
  const std::unordered_set<std::string> known{in("known")};
  // Each path stands for one case; a\b and a\c share a parent that must be made only once.
  ahead.prepare(
      fileSystem, slices,
      {in("a\\b"), in("a\\c"), in("have\\x"), in("file\\y"), in("taken\\z"), in("known\\k")}, known,
      bounds, [&](const std::string& path) { return path == in("taken"); });

  struct Expected {
    const char* name;
    bool recorded;
    bool existed;
    bool failed;
  };
  // Creating file fails because a file has that name, and file\y fails in turn for want of a
  // parent folder. Both are still recorded, with their errors, unlike the folders left to the
  // loop.
  for (const Expected& expected : std::vector<Expected>{
           {"a", true, false, false},
           {"a\\b", true, false, false},
           {"a\\c", true, false, false},
           {"have", true, true, false},
           {"have\\x", true, false, false},
           {"file", true, false, true},
           {"file\\y", true, false, true},
           {"taken", false, false, false},     // its order against a copy matters
           {"taken\\z", false, false, false},  // below one left to the loop
           {"known", false, false, false},     // never probed again
           {"known\\k", true, false, false},
       }) {
    SCOPED_TRACE(expected.name);
    const FoldersAhead::Found* found = ahead.find(in(expected.name));
    // A mismatch ends the test here, before a missing record could be dereferenced.
    ASSERT_EQ(found != nullptr, expected.recorded);
    if (!found) continue;
    EXPECT_EQ(found->existed, expected.existed);
    EXPECT_EQ(found->error != 0, expected.failed);
    if (!expected.failed) {
      EXPECT_TRUE(folder.exists("dest\\" + std::string(expected.name)));
    }
  }
  EXPECT_FALSE(folder.exists("dest\\taken"));
  EXPECT_EQ(folder.readFile("dest\\file"), "a file where a folder goes");

  // Stands in for the copy loop reaching a and a\b. The created folders a\c, have\x and known\k
  // stay unmarked and must go.
  ahead.find(in("a"))->reached = true;
  ahead.find(in("a\\b"))->reached = true;
  ahead.undoUnreached(fileSystem);
  EXPECT_TRUE(folder.exists("dest\\a\\b"));
  EXPECT_FALSE(folder.exists("dest\\a\\c"));
  EXPECT_FALSE(folder.exists("dest\\have\\x"));
  EXPECT_FALSE(folder.exists("dest\\known\\k"));
  EXPECT_TRUE(folder.exists("dest\\have")) << "found, not made: it stays";
  EXPECT_EQ(ahead.find(in("a")), nullptr) << "forgotten once undone";
}

TEST_F(FoldersAheadTest, ManyThreadsMakeDeepTreesOuterFoldersFirst) {
  ParallelSlices slices(8);
  std::vector<std::string> needed;
  // 6 outer folders, 120 middle ones and 120 leaves: 246 to make, in three depths.
  for (int top = 0; top < 6; ++top) {
    for (int sub = 0; sub < 20; ++sub) {
      needed.push_back(in("t" + std::to_string(top) + "\\s" + std::to_string(sub) + "\\leaf"));
    }
  }
  ahead.prepare(fileSystem, slices, needed, {}, bounds, [](const std::string&) { return false; });
  for (const std::string& leaf : needed) {
    const FoldersAhead::Found* found = ahead.find(leaf);
    ASSERT_NE(found, nullptr) << leaf;
    // A leaf tried before its parent existed would have failed and left a nonzero error.
    EXPECT_EQ(found->error, 0u) << leaf << ": made before the folder that holds it";
  }
  ahead.undoUnreached(fileSystem);
  // Nothing was marked, so all 246 must go, which works only from the inside out.
  EXPECT_EQ(folder.listTree().size(), 1u) << "only dest itself is left";
}

}  // namespace
}  // namespace deploycore
