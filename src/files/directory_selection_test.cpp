/*
 * Checks how paths and patterns become entries with a full and a relative name, from the bare
 * listing through the selection in one folder to the walk over a whole tree. Most tests use a
 * small project on a disk held in memory, whose log also shows which folders were listed. Long
 * paths get a memory disk of their own, and the last two tests repeat the main rules in a
 * temporary folder on the real disk. Expected lists are compared in order, so a change in the
 * order of listing or walking fails here as well.
 */
#include "files/directory_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "files/file_items_test_support.h"
#include "files/memory_file_system_test_support.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/testing/temp_folder.h"
#include "util/path_operations.h"

namespace deploycore {
namespace {

using testing::MemoryFileSystem;
using testing::RelNamesOf;
using Names = std::vector<std::pair<std::string, std::string>>;  // FQName, RelName

// Keeps the order of the entries and pairs both names, so one comparison covers the order, the
// full name and the relative name.
Names NamesOf(const FileItems& entries) {
  Names names;
  for (const FileItemPtr& entry : entries) names.emplace_back(entry->getFQName(), entry->RelName());
  return names;
}

TEST(HasWildcard, FindsAWildcardAnywhere) {
  const std::pair<std::string, bool> cases[] = {
      {"C:\\a?b\\file.txt", true},
      {"C:\\proj\\bin\\*.dll", true},
      {"*", true},
      {"C:\\proj\\bin\\", false},
      {"a.txt", false},
      {"", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(HasWildcard(path), expected) << path;
}

/// A project of C:\proj: files, an empty folder, a dot file, a read-only
/// folder and a link to a folder that leads back to the project.
class Selection : public ::testing::Test {
 protected:
  // The numbers given to some files come back as their write stamps once the disk lists stamps: 3
  // for app.dll, 4 for App.pdb, 5 for lib.dll.
  void SetUp() override {
    disk.addFile("C:\\proj\\a.txt", 1);
    disk.addFile("C:\\proj\\.gitignore", 2);
    disk.addFile("C:\\proj\\bin\\app.dll", 3);
    disk.addFile("C:\\proj\\bin\\App.pdb", 4);
    disk.addFile("C:\\proj\\bin\\lib.dll", 5);
    // A folder whose name fits *.dll: it must not appear when that pattern selects files, yet a
    // walk has to enter it and find x.dll.
    disk.addFolder("C:\\proj\\bin\\plugins.dll");
    disk.addFile("C:\\proj\\bin\\plugins.dll\\x.dll");
    disk.addFile("C:\\proj\\sub\\b.txt");
    disk.addFile("C:\\proj\\sub\\deep\\c.txt");
    disk.addFolder("C:\\proj\\sub\\empty");
    disk.addFile("C:\\proj\\zeta\\d.txt");
    disk.addFolder("C:\\proj\\locked", "DR");
    disk.addFile("C:\\proj\\locked\\e.txt");
    disk.addFolder("C:\\proj\\sub\\loop", "DL");  // its listing would be the project again
    // Reached only by following the link, so an entry .\sub\loop\a.txt would give away a walk that
    // went into it.
    disk.addFile("C:\\proj\\sub\\loop\\a.txt");
  }

  MemoryFileSystem disk;
};

// ExecuteSelection reads rows and leaves the naming to its callers, so both path names must still
// be empty here. With the selection "D" the folder plugins.dll is listed beside the three files;
// without a selection it would be missing.
TEST_F(Selection, ExecuteSelectionFillsOnlyTheListingData) {
  const FileItems entries = ExecuteSelection(disk, "C:\\proj\\bin\\", std::string("D"));
  ASSERT_EQ(entries.size(), 4u);  // "." and ".." left out
  EXPECT_EQ(entries[0]->Name(), "app.dll");
  EXPECT_EQ(entries[0]->WriteDate(), "2024-01-13");
  EXPECT_EQ(entries[0]->WriteTime(), "12:00:13");
  EXPECT_EQ(entries[0]->Attr(), "A");
  EXPECT_EQ(entries[3]->Name(), "plugins.dll");
  EXPECT_EQ(entries[3]->Attr(), "D");
  for (const FileItemPtr& entry : entries) {
    EXPECT_FALSE(entry->getMustCopy());
    EXPECT_EQ(entry->getFQName(), "");
    EXPECT_EQ(entry->RelName(), "");
  }
  // A folder with nothing in it and a folder that does not exist look the same to a caller that
  // passes no gaps, because the details of the listing then go into a local that is dropped.
  EXPECT_TRUE(ExecuteSelection(disk, "C:\\proj\\sub\\empty\\", std::string("D")).empty());
  EXPECT_TRUE(ExecuteSelection(disk, "C:\\nowhere\\", std::string("D")).empty());
}

TEST_F(Selection, EntriesCarryTheListedWriteStamp) {
  // A disk that lists no stamps leaves the entry without one, which is not the same as a stamp of
  // zero. The switch below turns the stamps on for the rest of this test.
  EXPECT_EQ(ExecuteSelection(disk, "C:\\proj\\bin\\app.dll")[0]->getWriteStamp(), std::nullopt);
  disk.listStamps = true;
  const FileItems entries = ExecuteSelection(disk, "C:\\proj\\bin\\", std::string("D"));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0]->getWriteStamp(), 3);
  EXPECT_EQ(entries[1]->getWriteStamp(), 4);
  EXPECT_EQ(SelectFile(disk, "C:\\proj\\bin\\lib.dll", "C:\\proj\\")[0]->getWriteStamp(), 5);
}

TEST_F(Selection, SelectFileNamesTheFilesOfOneFolder) {
  // The base may be given with or without its final backslash, as it is taken as a folder either
  // way. The folder part keeps the spelling of the path while the file's own name comes from the
  // listing: C:\proj\BIN\APP.DLL becomes C:\proj\BIN\app.dll. A base beside or below the file
  // leads upwards, as in ..\a.txt from sub.
  const struct {
    std::string path;
    std::string base;
    Names expected;
  } cases[] = {
      {"C:\\proj\\bin\\*.dll",
       "C:\\proj\\",
       {{"C:\\proj\\bin\\app.dll", ".\\bin\\app.dll"},
        {"C:\\proj\\bin\\lib.dll", ".\\bin\\lib.dll"}}},
      {"C:\\proj\\bin\\*.dll",
       "C:\\proj",
       {{"C:\\proj\\bin\\app.dll", ".\\bin\\app.dll"},
        {"C:\\proj\\bin\\lib.dll", ".\\bin\\lib.dll"}}},
      {"C:\\proj\\bin\\app.*",
       "C:\\proj\\bin\\",
       {{"C:\\proj\\bin\\app.dll", ".\\app.dll"}, {"C:\\proj\\bin\\App.pdb", ".\\App.pdb"}}},
      {"C:\\proj\\BIN\\APP.DLL", "C:\\proj\\", {{"C:\\proj\\BIN\\app.dll", ".\\BIN\\app.dll"}}},
      {"C:\\proj\\a.txt", "C:\\proj\\sub\\", {{"C:\\proj\\a.txt", "..\\a.txt"}}},
      {"C:\\proj\\*",
       "C:\\proj\\",
       {{"C:\\proj\\.gitignore", ".\\.gitignore"}, {"C:\\proj\\a.txt", ".\\a.txt"}}},
      {"C:\\proj\\missing.txt", "C:\\proj\\", {}},
      {"C:\\proj\\bin", "C:\\proj\\", {}},  // a folder is never a file
      {"C:\\proj\\b*", "C:\\proj\\", {}},   // nor is a folder the pattern matches
      {"C:\\proj\\sub\\empty\\*", "C:\\proj\\", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamesOf(SelectFile(disk, c.path, c.base)), c.expected)
        << c.path << " from " << c.base;
  }
}

TEST_F(Selection, SelectFileOfAFolderPathNamesItsFilesInsideIt) {
  EXPECT_EQ(NamesOf(SelectFile(disk, "C:\\proj\\locked\\", "C:\\proj\\")),
            (Names{{"C:\\proj\\locked\\e.txt", ".\\locked\\e.txt"}}));
}

// The final backslash tells later code that a folder was walked or can be. The link loop is listed
// but keeps its bare name, since its attributes are more than those of a plain folder. Without the
// selection "D" the same listing gives files only.
TEST_F(Selection, SelectDirectoryMarksOnlyPlainFolders) {
  EXPECT_EQ(NamesOf(SelectDirectory(disk, "C:\\proj\\sub\\", "C:\\proj\\", std::string("D"))),
            (Names{{"C:\\proj\\sub\\b.txt", ".\\sub\\b.txt"},
                   {"C:\\proj\\sub\\deep\\", ".\\sub\\deep\\"},
                   {"C:\\proj\\sub\\empty\\", ".\\sub\\empty\\"},
                   {"C:\\proj\\sub\\loop", ".\\sub\\loop"}}));
  EXPECT_EQ(NamesOf(SelectDirectory(disk, "C:\\proj\\sub\\", "C:\\proj\\", std::nullopt)),
            (Names{{"C:\\proj\\sub\\b.txt", ".\\sub\\b.txt"}}));
}

// All entries of one level come before the first entry of the next, and within a level they follow
// the order of their parent folders. So plugins.dll\x.dll precedes deep\c.txt because bin was
// listed before sub. The folder locked is named without a backslash, and its e.txt is missing
// because it was not entered.
TEST_F(Selection, CollectFilesWalksBreadthFirst) {
  const std::vector<std::string> expected = {
      ".\\.gitignore",
      ".\\a.txt",
      ".\\bin\\",
      ".\\locked",
      ".\\sub\\",
      ".\\zeta\\",
      ".\\bin\\app.dll",
      ".\\bin\\App.pdb",
      ".\\bin\\lib.dll",
      ".\\bin\\plugins.dll\\",
      ".\\sub\\b.txt",
      ".\\sub\\deep\\",
      ".\\sub\\empty\\",
      ".\\sub\\loop",
      ".\\zeta\\d.txt",
      ".\\bin\\plugins.dll\\x.dll",
      ".\\sub\\deep\\c.txt",
  };
  // Without the final backslash CollectFiles finds a plain folder by its attributes and adds the
  // backslash itself, so both starts must give the same walk.
  for (const std::string& start : {std::string("C:\\proj\\"), std::string("C:\\proj")}) {
    const FileItems entries = CollectFiles(disk, start, "C:\\proj\\");
    EXPECT_EQ(RelNamesOf(entries), expected) << start;
    ASSERT_EQ(entries.size(), expected.size());
    EXPECT_EQ(entries[2]->getFQName(), "C:\\proj\\bin\\");
    EXPECT_EQ(entries.back()->getFQName(), "C:\\proj\\sub\\deep\\c.txt");
  }
}

TEST_F(Selection, CollectFilesListsEveryFolderOnceAndNeverALink) {
  CollectFiles(disk, "C:\\proj\\", "C:\\proj\\");
  // Seven listings for seven plain folders, the start included, in the order of the walk. Neither
  // locked nor loop is among them, and the empty folder is listed because only its listing shows
  // that it is empty.
  EXPECT_EQ(disk.listings(),
            (std::vector<std::string>{"C:\\proj\\", "C:\\proj\\bin\\", "C:\\proj\\sub\\",
                                      "C:\\proj\\zeta\\", "C:\\proj\\bin\\plugins.dll\\",
                                      "C:\\proj\\sub\\deep\\", "C:\\proj\\sub\\empty\\"}));
}

// Names are relative to the base and not to the folder where the walk starts, and the start folder
// itself is no entry. With the base zeta, which does not contain the start, the names climb out of
// it first: ..\sub\deep\c.txt.
TEST_F(Selection, CollectFilesNamesEverythingRelativeToTheOneBase) {
  EXPECT_EQ(RelNamesOf(CollectFiles(disk, "C:\\proj\\sub", "C:\\proj")),
            (std::vector<std::string>{".\\sub\\b.txt", ".\\sub\\deep\\", ".\\sub\\empty\\",
                                      ".\\sub\\loop", ".\\sub\\deep\\c.txt"}));
  EXPECT_EQ(RelNamesOf(CollectFiles(disk, "C:\\proj\\sub\\deep\\", "C:\\proj\\zeta\\")),
            (std::vector<std::string>{"..\\sub\\deep\\c.txt"}));
}

// A path with a wildcard is not the name of a folder on this disk, so it goes to SelectFile and
// stays in one folder. The final backslash decides for locked: without it the listing names the
// folder itself, with it the listing names what is inside.
TEST_F(Selection, CollectFilesOfAnythingButAFolderSelectsFiles) {
  const struct {
    std::string path;
    std::vector<std::string> expected;
  } cases[] = {
      {"C:\\proj\\bin\\*.dll", {".\\bin\\app.dll", ".\\bin\\lib.dll"}},  // never walked
      {"C:\\proj\\*", {".\\.gitignore", ".\\a.txt"}},
      {"C:\\proj\\a.txt", {".\\a.txt"}},
      {"C:\\proj\\missing", {}},
      {"C:\\proj\\missing\\", {}},
      {"C:\\proj\\sub\\empty", {}},
      // A folder with more letters than "D": named alone, not walked...
      {"C:\\proj\\locked", {".\\locked"}},
      {"C:\\proj\\sub\\loop", {".\\sub\\loop"}},
      // ...unless named as a folder.
      {"C:\\proj\\locked\\", {".\\locked\\e.txt"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RelNamesOf(CollectFiles(disk, c.path, "C:\\proj\\")), c.expected) << c.path;
  }
}

TEST(SelectionLongPaths, FoldersPastMaxPathAreWalkedAndOnesPastTheLongestPathAreGaps) {
  MemoryFileSystem disk;
  const std::string step(250, 'x');
  const std::string deep = "C:\\proj\\" + step + "\\" + step + "\\" + step + "\\" + step;
  disk.addFile("C:\\proj\\a.txt");
  disk.addFile(deep + "\\b.txt");
  const std::string relDeep = ".\\" + step + "\\" + step + "\\" + step + "\\" + step + "\\";
  CollectionGaps gaps;
  const FileItems walked = CollectFiles(disk, "C:\\proj\\", "C:\\proj\\", &gaps);
  EXPECT_EQ(RelNamesOf(walked).back(), relDeep + "b.txt");
  EXPECT_EQ(walked.back()->getFQName(), deep + "\\b.txt");
  EXPECT_EQ(RelNamesOf(SelectFile(disk, deep + "\\b.txt", "C:\\proj\\")),
            std::vector<std::string>{relDeep + "b.txt"});
  EXPECT_TRUE(gaps.unreadFolders.empty());

  // Past the longest path no name can be formed: the folder is said to be
  // unreadable for that reason, never left out in silence.
  const std::string tooDeep = "C:\\proj\\" + std::string(kMaxPathLength, 'y');
  disk.addFile(tooDeep + "\\c.txt");
  CollectionGaps tooDeepGaps;
  EXPECT_TRUE(SelectFile(disk, tooDeep + "\\c.txt", "C:\\proj\\", &tooDeepGaps).empty());
  ASSERT_EQ(tooDeepGaps.unreadFolders.size(), 1u);
  EXPECT_EQ(tooDeepGaps.unreadFolders[0].path, tooDeep + "\\");
  EXPECT_EQ(tooDeepGaps.unreadFolders[0].error, platform::PathTooLongError());
}

// The same rules on the real disk of this build.
TEST(SelectionOnDisk, WalksBreadthFirstWithRelativeNames) {
  platform::testing::TempFolder folder;
  platform::FileSystem& disk = platform::NativeFileSystem();
  ASSERT_TRUE(folder.valid());
  // Files are made in an order other than the expected one, so the result can't pass by merely
  // repeating the order of creation.
  ASSERT_TRUE(folder.writeFile("sub\\b.txt", "b"));
  ASSERT_TRUE(folder.writeFile("a.txt", "a"));
  ASSERT_TRUE(folder.writeFile(".gitignore", "*"));
  ASSERT_TRUE(folder.makeFolder("sub\\empty"));
  ASSERT_TRUE(folder.writeFile("sub\\deep\\c.txt", "c"));

  const std::vector<std::string> expected = {
      ".\\.gitignore",  ".\\a.txt",        ".\\sub\\",           ".\\sub\\b.txt",
      ".\\sub\\deep\\", ".\\sub\\empty\\", ".\\sub\\deep\\c.txt"};
  // The folder's path ends with a backslash. The calls below leave it off once for the start and
  // once for the base, and neither may change the names.
  std::string withoutBackslash = folder.path();
  withoutBackslash.pop_back();
  EXPECT_EQ(RelNamesOf(CollectFiles(disk, folder.path(), folder.path())), expected);
  EXPECT_EQ(RelNamesOf(CollectFiles(disk, withoutBackslash, folder.path())), expected);
  EXPECT_EQ(RelNamesOf(CollectFiles(disk, folder.path(), withoutBackslash)), expected);

  const FileItems entries = CollectFiles(disk, folder.path(), folder.path());
  ASSERT_EQ(entries.size(), expected.size());
  EXPECT_EQ(entries[2]->getFQName(), folder.pathOf("sub\\"));
  EXPECT_EQ(entries[2]->Attr(), "D");
  EXPECT_EQ(entries[6]->getFQName(), folder.pathOf("sub\\deep\\c.txt"));
  EXPECT_EQ(entries[6]->getFileOnDrive(), folder.pathOf("sub\\deep\\c.txt"));
  // Date and time differ from run to run, so it is only checked that the real listing fills them,
  // and that it gives a stamp.
  EXPECT_FALSE(entries[6]->WriteDate().empty());
  EXPECT_FALSE(entries[6]->WriteTime().empty());
  EXPECT_TRUE(entries[6]->getWriteStamp().has_value());

  EXPECT_EQ(NamesOf(SelectFile(disk, folder.pathOf("sub\\*.txt"), folder.path())),
            (Names{{folder.pathOf("sub\\b.txt"), ".\\sub\\b.txt"}}));
  // The pattern s* fits only the folder sub, and a folder is no result of SelectFile.
  EXPECT_TRUE(SelectFile(disk, folder.pathOf("s*"), folder.path()).empty());
}

TEST(SelectionOnDisk, NeverFollowsALinkToAFolder) {
  platform::testing::TempFolder folder;
  platform::FileSystem& disk = platform::NativeFileSystem();
  ASSERT_TRUE(folder.valid());
  ASSERT_TRUE(folder.writeFile("sub\\b.txt", "b"));
  ASSERT_TRUE(folder.writeFile("other\\c.txt", "c"));
  // Not every system or account may create symbolic links. The test is then skipped, because
  // without links it would have nothing to check.
  if (!folder.makeSymlink("sub\\up", "") || !folder.makeSymlink("sub\\side", "other")) {
    GTEST_SKIP() << "symbolic links cannot be made here";
  }
  const FileItems entries = CollectFiles(disk, folder.pathOf("sub\\"), folder.path());
  // Following side would add .\sub\side\c.txt. Both links are expected as bare entries without a
  // final backslash, the form of a folder that is not walked.
  EXPECT_EQ(RelNamesOf(entries),
            (std::vector<std::string>{".\\sub\\b.txt", ".\\sub\\side", ".\\sub\\up"}));
  for (const FileItemPtr& entry : entries) EXPECT_NE(entry->Attr(), "D") << entry->RelName();

  // Named directly, the link is still one entry and its target is not opened. SelectFile gives
  // nothing for it, since the link counts as a folder there and not as a file.
  EXPECT_TRUE(CollectFiles(disk, folder.pathOf("sub\\up"), folder.path()).size() == 1u);
  EXPECT_TRUE(SelectFile(disk, folder.pathOf("sub\\up"), folder.path()).empty());
}

}  // namespace
}  // namespace deploycore
