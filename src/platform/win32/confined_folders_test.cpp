// Below a confined folder, a folder that another program replaces by a link
// to an outside folder is neither entered nor written through (the links are
// POSIX ones made under Wine; Windows itself makes none without privileges).

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/testing/temp_folder.h"
#include "platform/win32/confined_folders.h"

namespace {

using platform::testing::TempFolder;

class Win32ConfinedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.valid());
    ASSERT_TRUE(folder.writeFile("in\\sub\\a.txt", "ours"));
    ASSERT_TRUE(folder.writeFile("in\\source.txt", "source"));
    ASSERT_TRUE(folder.writeFile("in\\cached\\c.txt", "ours"));
    ASSERT_TRUE(folder.writeFile("outside\\a.txt", "theirs"));
    ASSERT_TRUE(folder.writeFile("outside\\c.txt", "theirs"));
    if (!folder.makeSymlink("probe", "outside")) GTEST_SKIP() << "no links here";
    confined = fs.confine(folder.pathOf("in\\"));
    ASSERT_TRUE(confined);
  }

  /// Replaces the folder `name` of in\ by a link to the outside folder; false
  /// when the folder cannot be moved (Windows: a handle holds it).
  bool swapForLink(const std::string& name) {
    const std::wstring from = Wide(in(name));
    const std::wstring to = Wide(in(name + ".old"));
    if (!::MoveFileW(from.c_str(), to.c_str())) return false;
    EXPECT_TRUE(folder.makeSymlink("in\\" + name, folder.pathOf("outside")));
    return true;
  }
  static std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
  }
  std::string in(const std::string& name) const { return folder.pathOf("in\\" + name); }
  std::vector<std::string> outsideTree() const {
    std::vector<std::string> entries;
    for (const std::string& entry : folder.listTree()) {
      if (entry.rfind("outside\\", 0) != 0) continue;
      entries.push_back(entry.back() == '\\' ? entry
                                             : entry + "=" + folder.readFile(entry).value_or(""));
    }
    return entries;
  }

  TempFolder folder;
  platform::FileSystem& fs = platform::NativeFileSystem();
  platform::Confinement confined;
};

TEST_F(Win32ConfinedFolderTest, AFolderReplacedByALinkIsNeitherEnteredNorWrittenThrough) {
  const std::vector<std::string> before = outsideTree();
  // Looked up once before the swap, so that the thread holds its folder.
  ASSERT_EQ(fs.attributes(in("cached\\c.txt")).letters(), "A");
  ASSERT_TRUE(swapForLink("sub"));
  const bool cachedSwapped = swapForLink("cached");

  platform::ListingGaps gaps;
  EXPECT_TRUE(fs.listDirectory(in("sub\\*"), std::string("D"), gaps).empty());
  EXPECT_EQ(gaps.error, platform::win32::LinkOnTheWayError());
  EXPECT_EQ(fs.attributes(in("sub\\a.txt")).letters(), "");
  EXPECT_FALSE(fs.fileExists(in("sub\\a.txt")));
  EXPECT_FALSE(fs.readFile(in("sub\\a.txt")));
  EXPECT_FALSE(fs.copyFile(in("sub\\a.txt"), in("copy.txt")));
  EXPECT_FALSE(fs.deleteFile(in("sub\\a.txt")));
  EXPECT_EQ(fs.lastError(), platform::win32::LinkOnTheWayError());
  EXPECT_FALSE(fs.errorText(fs.lastError()).empty());
  EXPECT_FALSE(fs.writeFile(in("sub\\a.txt"), "x"));
  EXPECT_FALSE(fs.writeNewFile(in("sub\\new.txt"), "x"));
  EXPECT_FALSE(fs.copyFile(in("source.txt"), in("sub\\a.txt")));
  EXPECT_FALSE(fs.copyToNewFile(in("source.txt"), in("sub\\new.txt")));
  EXPECT_FALSE(fs.createDirectory(in("sub\\made")));
  ASSERT_TRUE(fs.writeNewFile(in("moved.txt"), "x"));
  EXPECT_FALSE(fs.moveFileReplacing(in("moved.txt"), in("sub\\a.txt")));
  EXPECT_FALSE(fs.copyWriteTime(in("source.txt"), in("sub\\a.txt")));
  EXPECT_FALSE(fs.flushFolder(in("sub\\")));
  EXPECT_FALSE(fs.flushFile(in("sub\\a.txt")));
  // A folder the thread held: Windows refuses to move it; where it moved
  // anyway (Wine), the link in its place is not entered either.
  if (cachedSwapped) {
    EXPECT_FALSE(fs.deleteFile(in("cached\\c.txt")));
    EXPECT_FALSE(fs.writeNewFile(in("cached\\new.txt"), "x"));
  } else {
    EXPECT_TRUE(fs.deleteFile(in("cached\\c.txt")));
  }
  EXPECT_EQ(outsideTree(), before);
  // The link itself is told by its "L".
  EXPECT_EQ(fs.attributes(in("sub")).letters(), "DL");

  // Once the confinement is gone, paths are looked up as any others.
  confined.reset();
  EXPECT_EQ(fs.readFile(in("sub\\a.txt")), "theirs");
}

/// The confined folder itself replaced by a link: paths below it are not
/// looked up through what now stands at its name.
TEST_F(Win32ConfinedFolderTest, AConfinedFolderReplacedByALinkIsNotEntered) {
  const std::vector<std::string> before = outsideTree();
  ASSERT_EQ(fs.readFile(in("source.txt")), "source");
  const std::wstring from = Wide(folder.pathOf("in"));
  const std::wstring to = Wide(folder.pathOf("in.old"));
  if (!::MoveFileW(from.c_str(), to.c_str())) GTEST_SKIP() << "the folder is held";
  ASSERT_TRUE(folder.makeSymlink("in", folder.pathOf("outside")));
  EXPECT_FALSE(fs.deleteFile(in("sub\\..\\a.txt")));
  EXPECT_FALSE(fs.writeFile(in("x\\..\\c.txt"), "x"));
  EXPECT_FALSE(fs.readFile(in("sub\\..\\a.txt")));
  EXPECT_EQ(outsideTree(), before);
}

/// The folders a thread holds never keep it from removing them, and a folder
/// removed and made again is the new one.
TEST_F(Win32ConfinedFolderTest, HeldFoldersCanBeRemovedAndMadeAgain) {
  ASSERT_TRUE(fs.createDirectory(in("again")));
  ASSERT_TRUE(fs.createDirectory(in("again\\deeper")));
  ASSERT_TRUE(fs.writeNewFile(in("again\\deeper\\first.txt"), "1"));
  ASSERT_TRUE(fs.copyFile(in("source.txt"), in("again\\copy.txt")));
  ASSERT_TRUE(fs.deleteFile(in("again\\deeper\\first.txt")));
  ASSERT_TRUE(fs.deleteFile(in("again\\copy.txt")));
  EXPECT_TRUE(fs.removeDirectory(in("again\\deeper\\")));
  EXPECT_TRUE(fs.removeDirectory(in("again\\")));
  EXPECT_FALSE(folder.exists("in\\again"));
  ASSERT_TRUE(fs.createDirectory(in("again")));
  EXPECT_TRUE(fs.writeNewFile(in("again\\second.txt"), "2"));
  EXPECT_EQ(folder.readFile("in\\again\\second.txt"), "2");
}

/// The folder a handle holds, checked against the path it should be at:
/// under Wine a folder swapped for a link between the check of a path and
/// the opening of its folder leaves a handle of the folder the link leads
/// to, which must not be taken for the one checked (a file made in it would
/// land outside).
struct HeldFolderCase {
  const char* name;
  const char* checked;  ///< the folder's path below the temporary folder
  const char* opened;   ///< what the handle was opened at
  bool swapFirst;       ///< in\sub is swapped for a link before the opening
  bool accepted;
};

class Win32HeldFolderTest : public Win32ConfinedFolderTest,
                            public ::testing::WithParamInterface<HeldFolderCase> {};

TEST_P(Win32HeldFolderTest, TellsTheCheckedFolderFromWhereALinkLeads) {
  if (!platform::win32::HandlesFollowLinks()) GTEST_SKIP() << "folders are held here";
  const HeldFolderCase& place = GetParam();
  if (place.swapFirst) {
    ASSERT_TRUE(swapForLink("sub"));
  }
  const std::wstring opened = Wide(folder.pathOf(place.opened));
  const HANDLE handle = ::CreateFileW(opened.c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // The real folder moved away after it was opened is still itself.
  if (!place.swapFirst && std::string(place.opened) == "in\\sub") {
    ASSERT_TRUE(swapForLink("sub"));
  }
  const std::uint32_t result =
      platform::win32::CheckHeldFolder(folder.pathOf(place.checked), handle);
  ::CloseHandle(handle);
  if (place.accepted) {
    EXPECT_EQ(result, 0u);
  } else {
    EXPECT_EQ(result, platform::win32::LinkOnTheWayError());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win32HeldFolderTest,
    ::testing::Values(HeldFolderCase{"TheConfinedFolder", "in", "in", false, true},
                      HeldFolderCase{"AFolderBelowIt", "in\\sub", "in\\sub", false, true},
                      HeldFolderCase{"NamesInAnotherCase", "in\\SUB", "in\\sub", false, true},
                      HeldFolderCase{"OpenedThroughALink", "in\\sub", "in\\sub", true, false},
                      HeldFolderCase{"TheOutsideFolder", "in\\sub", "outside", false, false},
                      HeldFolderCase{"AnotherFolderBelow", "in\\sub", "in\\cached", false, false}),
    [](const ::testing::TestParamInfo<HeldFolderCase>& info) { return info.param.name; });

}  // namespace
