#include "platform/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace {

using platform::testing::TempFolder;
using namespace std::chrono_literals;

TEST(TempFolder, IsAFreshFolderRemovedWithItsContent) {
  std::string path;
  {
    TempFolder folder;
    ASSERT_TRUE(folder.valid());
    path = folder.path();
    EXPECT_EQ(path.back(), '\\');
    EXPECT_EQ(platform::NativeFileSystem().attributes(path).letters(), "D");
    EXPECT_TRUE(folder.listTree().empty());
    TempFolder other;
    EXPECT_NE(other.path(), path);
    ASSERT_TRUE(folder.writeFile("deep\\er\\file.txt", "x"));
    ASSERT_TRUE(folder.writeFile("locked\\file.txt", "x"));
    ASSERT_TRUE(folder.setReadOnly("locked\\file.txt", true));
    ASSERT_TRUE(folder.setReadOnly("locked", true));
  }
  EXPECT_EQ(platform::NativeFileSystem().attributes(path).letters(), "");
}

TEST(TempFolder, WritesReadsAndListsTheTree) {
  TempFolder folder;
  // The explicit length keeps the embedded null; without it the text would end after "a".
  ASSERT_TRUE(folder.writeFile("a.txt", std::string("a\0\r\n", 4)));
  ASSERT_TRUE(folder.makeFolder("empty\\nested"));
  ASSERT_TRUE(folder.writeFile("sub\\b.txt", "b"));
  EXPECT_EQ(folder.readFile("a.txt"), std::string("a\0\r\n", 4));
  EXPECT_EQ(folder.readFile("missing"), std::nullopt);
  EXPECT_TRUE(folder.exists("empty\\nested"));
  EXPECT_FALSE(folder.exists("missing"));
  EXPECT_EQ(folder.listTree(), (std::vector<std::string>{"a.txt", "empty\\", "empty\\nested\\",
                                                         "sub\\", "sub\\b.txt"}));
  EXPECT_EQ(folder.pathOf("sub\\b.txt"), folder.path() + "sub\\b.txt");
}

TEST(TempFolder, SetsWriteTimes) {
  TempFolder folder;
  ASSERT_TRUE(folder.writeFile("a.txt", "a"));
  ASSERT_TRUE(folder.writeFile("b.txt", "b"));
  // An hour is far more than whole-second rounding could hide.
  ASSERT_TRUE(folder.setWriteTime("a.txt", -3600s));
  platform::FileSystem& fs = platform::NativeFileSystem();
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("a.txt"), folder.pathOf("b.txt")), -1);
  ASSERT_TRUE(folder.copyWriteTime("a.txt", "b.txt"));
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("a.txt"), folder.pathOf("b.txt")), 0);
  EXPECT_FALSE(folder.setWriteTime("missing", 0s));
}

TEST(TempFolder, RemovalNeverFollowsALink) {
  TempFolder outside;
  ASSERT_TRUE(outside.writeFile("kept\\file.txt", "k"));
  {
    TempFolder folder;
    // This link's target does not exist, so the listing below also covers a dangling link.
    if (!folder.makeSymlink("link", "x")) GTEST_SKIP() << "no symbolic links here";
    // A link from inside the folder to a folder outside it.
    ASSERT_TRUE(folder.makeSymlink("out", outside.pathOf("kept")));
    EXPECT_EQ(folder.readFile("out\\file.txt"), "k");
    EXPECT_EQ(folder.listTree(), (std::vector<std::string>{"link", "out"}));
  }
  EXPECT_EQ(outside.readFile("kept\\file.txt"), "k");
}

}  // namespace
