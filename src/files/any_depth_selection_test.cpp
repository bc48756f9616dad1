/*
 * Runs the selection of patterns with `**` or wildcard folder steps on a disk held in memory and
 * compares the relative names it gives, order included. Two table tests first settle which
 * patterns count as such. The fixture then builds one project tree for the tests of names and of
 * listings, where the disk's log of listings shows which folders were entered. The last test
 * builds a wider tree of its own, makes some listings fail and holds a run with an executor
 * against a run without one.
 */
#include "files/any_depth_selection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "files/directory_selection.h"
#include "files/file_items_test_support.h"
#include "files/memory_file_system_test_support.h"
#include "platform/file_system.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "util/parallel_slices.h"

namespace deploycore {
namespace {

using testing::MemoryFileSystem;
using testing::RelNamesOf;
using Names = std::vector<std::string>;

// A step counts only when `**` is all there is between its separators: a**, **a and *** also hold
// two stars in a row but give false.
TEST(HasAnyDepthStep, TakesOnlyAWholeStep) {
  const std::pair<std::string, bool> cases[] = {
      {"**", true},        {"**\\*.pdb", true}, {"locale\\**\\*.po", true}, {"locale\\**", true},
      {"C:\\**\\a", true}, {"a**", false},      {"**a\\b", false},          {"a\\***\\b", false},
      {"a\\*\\b", false},  {"", false},
  };
  for (const auto& [pattern, expected] : cases) {
    EXPECT_EQ(HasAnyDepthStep(pattern), expected) << pattern;
  }
}

TEST(HasWildcardFolderStep, TakesAWildcardBeforeTheLastStepOnly) {
  const std::pair<std::string, bool> cases[] = {
      {"src\\*\\a.txt", true}, {"lib\\v?\\*.tmp", true},
      {"*\\a", true},          {"C:\\a?\\b", true},
      {"bin\\*.dll", false},   {"*.dll", false},
      {"src\\*\\", false},     {"src\\*\\\\", false},
      {"src\\a.txt", false},   {"", false},
  };
  for (const auto& [pattern, expected] : cases) {
    EXPECT_EQ(HasWildcardFolderStep(pattern), expected) << pattern;
  }
}

/// A project of C:\proj with translations at several depths, debug symbols,
/// a folder named bin at two places, a link and a read-only folder (neither
/// is entered) and the publish folder (kept out).
class AnyDepthSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"C:\\proj\\c.pdb", "C:\\proj\\bin\\a.dll", "C:\\proj\\bin\\a.pdb",
          "C:\\proj\\bin\\sub\\b.pdb", "C:\\proj\\docs\\bin\\x.txt",
          "C:\\proj\\docs\\bin\\bin\\y.txt", "C:\\proj\\locale\\de.po",
          "C:\\proj\\locale\\readme.txt", "C:\\proj\\locale\\de\\LC_MESSAGES\\app.po",
          "C:\\proj\\locale\\de\\LC_MESSAGES\\app.mo", "C:\\proj\\locale\\fr\\app.po",
          "C:\\proj\\locale\\fr\\deep\\er\\x.po", "C:\\proj\\.deploy\\default\\web\\a.pdb",
          "C:\\proj\\.deploy\\default\\web\\locale\\de.po"}) {
      disk.addFile(name);
    }
    // Neither this folder nor ro below is a plain one, and each holds a .po file: a walk that
    // entered them would add y.po or z.po to the results of locale\**\*.po.
    disk.addFolder("C:\\proj\\locale\\link", "DL");
    disk.addFile("C:\\proj\\locale\\link\\y.po");
    disk.addFolder("C:\\proj\\locale\\ro", "DR");
    disk.addFile("C:\\proj\\locale\\ro\\z.po");
  }

  FileItems select(const std::string& pattern) {
    return SelectAtAnyDepth(disk, pattern, "C:\\proj\\", std::string("C:\\proj\\.deploy\\"));
  }

  MemoryFileSystem disk;
};

TEST_F(AnyDepthSelection, AnyDepthStandsForNoFolderOrAnyNestedFolders) {
  struct Case {
    std::string pattern;
    Names names;
  };
  // The order of the names is part of what is checked. For locale\**\*.po the walk gives de.po at
  // once, then fr\app.po one folder down, then de\LC_MESSAGES\app.po two down, although de sorts
  // before fr. With locale\*\**\*.po the single star needs one folder, so de.po drops out. For
  // **\bin, y.txt lies below two folders named bin and is still expected once.
  const std::vector<Case> cases = {
      {"locale\\**\\*.po",
       {".\\locale\\de.po", ".\\locale\\fr\\app.po", ".\\locale\\de\\LC_MESSAGES\\app.po",
        ".\\locale\\fr\\deep\\er\\x.po"}},
      {"locale\\**\\**\\*.po",
       {".\\locale\\de.po", ".\\locale\\fr\\app.po", ".\\locale\\de\\LC_MESSAGES\\app.po",
        ".\\locale\\fr\\deep\\er\\x.po"}},
      {"**\\*.pdb", {".\\c.pdb", ".\\bin\\a.pdb", ".\\bin\\sub\\b.pdb"}},
      {"bin\\**\\b.pdb", {".\\bin\\sub\\b.pdb"}},
      {"**\\LC_MESSAGES\\*.?o",
       {".\\locale\\de\\LC_MESSAGES\\app.mo", ".\\locale\\de\\LC_MESSAGES\\app.po"}},
      {"locale\\*\\**\\*.po",
       {".\\locale\\fr\\app.po", ".\\locale\\de\\LC_MESSAGES\\app.po",
        ".\\locale\\fr\\deep\\er\\x.po"}},
      {"C:\\proj\\locale\\**\\app.mo", {".\\locale\\de\\LC_MESSAGES\\app.mo"}},
      // A last step that names a plain folder takes it with everything below.
      {"**\\bin",
       {".\\bin\\a.dll", ".\\bin\\a.pdb", ".\\bin\\sub\\", ".\\bin\\sub\\b.pdb",
        ".\\docs\\bin\\bin\\", ".\\docs\\bin\\x.txt", ".\\docs\\bin\\bin\\y.txt"}},
      {"**\\b?n", {}},  // wildcards name files only
      {"**\\nothing.po", {}},
      {"nothing\\**\\*.po", {}},
      {".deploy\\**\\*.po", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RelNamesOf(select(c.pattern)), c.names) << c.pattern;
  }
}

TEST_F(AnyDepthSelection, ALastAnyDepthTakesTheFolderAsItsNameDoes) {
  EXPECT_EQ(RelNamesOf(select("locale\\**")),
            RelNamesOf(CollectFiles(disk, "C:\\proj\\locale", "C:\\proj\\")));
  // CollectFiles knows no folder to keep out, so the entries of .deploy, its own folder entry
  // among them, are taken out by name before the two lists are compared.
  FileItems everything = CollectFiles(disk, "C:\\proj\\", "C:\\proj\\");
  std::erase_if(everything, [](const FileItemPtr& entry) {
    return entry->RelName().str().starts_with(".\\.deploy\\");
  });
  // The 25 are 12 files, 11 plain folders and the bare entries of link and ro, which are named but
  // not entered. The fixed number keeps the comparison below from passing on two lists that are
  // both too short.
  ASSERT_EQ(everything.size(), 25u);
  EXPECT_EQ(RelNamesOf(select("**")), RelNamesOf(everything));
}

/// One walk: no folder is listed twice, however many steps may match in it,
/// and neither a link, a read-only folder nor the publish folder is listed.
TEST_F(AnyDepthSelection, ListsEachFolderOnceAndNeverEntersLinksOrThePublishFolder) {
  for (const char* pattern : {"**\\**\\*.po", "**\\*\\**\\**\\*.po", "**", "**\\bin\\**"}) {
    SCOPED_TRACE(pattern);
    // The log of listings grows over all patterns of this test, so only what follows this position
    // belongs to the current one.
    const std::size_t before = disk.listings().size();
    select(pattern);
    const std::vector<std::string> listed(disk.listings().begin() + before, disk.listings().end());
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());
    for (const std::string& mask : listed) {
      EXPECT_EQ(mask.find(".deploy"), std::string::npos) << mask;
      EXPECT_EQ(mask.find("link"), std::string::npos) << mask;
      // The separators are needed here: a bare "ro" is also found in "proj", which is part of the
      // paths listed.
      EXPECT_EQ(mask.find("\\ro\\"), std::string::npos) << mask;
    }
  }
}

TEST(AnyDepthSelectionOnThreads, GivesWhatOneThreadGivesInItsOrderWithItsGaps) {
  // Wide levels, so that the folders of one level are listed by several
  // threads, and unreadable folders at two depths.
  MemoryFileSystem disk;
  disk.concurrent = true;
  for (int a = 0; a < 24; ++a) {
    for (int b = 0; b < 24; ++b) {
      const std::string folder =
          "C:\\proj\\src\\m" + std::to_string(a) + "\\p" + std::to_string(b) + "\\";
      for (int c = 0; c < 8; ++c) disk.addFile(folder + "x" + std::to_string(c) + ".po");
      disk.addFile(folder + "y.txt");
      disk.addFile(folder + "deep\\z.po");
    }
  }
  platform::testing::FaultInjectingFileSystem faults(disk);
  // The two failures carry different codes, 13 and 5, so the comparison of errors at the end also
  // notices a code that was noted for the wrong folder.
  faults.failOnPathContaining(platform::testing::FileOperation::ListDirectory, "\\m3\\", 13);
  faults.failOnPathContaining(platform::testing::FileOperation::ListDirectory, "\\p7\\deep\\", 5);
  for (const std::string pattern : {"src\\**\\*.po", "src\\*\\p1?\\**", "**\\y.txt"}) {
    CollectionGaps alone;
    const FileItems oneThread =
        SelectAtAnyDepth(faults, pattern, "C:\\proj\\", std::nullopt, &alone);
    ParallelSlices executor(8);
    CollectionGaps shared;
    const FileItems manyThreads = SelectAtAnyDepth(faults, pattern, "C:\\proj\\", std::nullopt,
                                                   &shared, WalkedFolders::Plain, &executor);
    // Two empty selections would be equal too and prove nothing.
    ASSERT_FALSE(oneThread.empty()) << pattern;
    EXPECT_EQ(RelNamesOf(manyThreads), RelNamesOf(oneThread)) << pattern;
    // This has to stop the test when it fails, as the loop below indexes both lists by the length
    // of the first.
    ASSERT_EQ(shared.unreadFolders.size(), alone.unreadFolders.size()) << pattern;
    for (std::size_t i = 0; i < alone.unreadFolders.size(); ++i) {
      EXPECT_EQ(shared.unreadFolders[i].path, alone.unreadFolders[i].path) << pattern;
      EXPECT_EQ(shared.unreadFolders[i].error, alone.unreadFolders[i].error) << pattern;
    }
  }
}

}  // namespace
}  // namespace deploycore
