/*
 * Checks FolderSet with a table of one folder and one path per case, then with a set that starts
 * empty and gains the root. The table covers paths at, below and beside the folder, a missing
 * trailing backslash and letter case.
 */
#include "util/folder_set.h"

#include <gtest/gtest.h>

#include <string>

namespace deploycore {
namespace {

struct FolderSetCase {
  const char* folder;
  const char* path;
  bool ignoreCase;
  bool holds;
};

class FolderSetTest : public ::testing::TestWithParam<FolderSetCase> {};

TEST_P(FolderSetTest, HoldsWhatLiesAtOrBelowAFolder) {
  const FolderSetCase& c = GetParam();
  FolderSet set(c.ignoreCase);
  // The folder gets a missing backslash here but the path never does, so the path .\app\sub counts
  // as a file name and is not held by .\app\sub\.
  set.add(c.folder);
  EXPECT_EQ(set.holdsAtOrAbove(c.path), c.holds) << c.folder << " / " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderSetTest,
    ::testing::Values(FolderSetCase{".\\app\\sub\\", ".\\app\\sub\\b.txt", false, true},
                      FolderSetCase{".\\app\\sub\\", ".\\app\\sub\\deeper\\c.txt", false, true},
                      FolderSetCase{".\\app\\sub\\", ".\\app\\sub\\", false, true},
                      FolderSetCase{".\\app\\sub", ".\\app\\sub\\b.txt", false, true},
                      // A sibling whose name begins like the folder's is not below it.
                      FolderSetCase{".\\app\\sub\\", ".\\app\\subway\\b.txt", false, false},
                      FolderSetCase{".\\app\\sub\\", ".\\app\\sub", false, false},
                      FolderSetCase{".\\app\\sub\\", ".\\app\\b.txt", false, false},
                      FolderSetCase{".\\app\\Sub\\", ".\\app\\sub\\b.txt", false, false},
                      FolderSetCase{".\\app\\Sub\\", ".\\APP\\sub\\b.txt", true, true}));

TEST(FolderSet, AnEmptySetHoldsNothing) {
  FolderSet set(false);
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.holdsAtOrAbove("\\"));
  set.add("\\");
  // The first prefix tried is the lone backslash, which is the root itself.
  EXPECT_TRUE(set.holdsAtOrAbove("\\anything\\at\\all"));
}

}  // namespace
}  // namespace deploycore
