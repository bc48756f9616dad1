// The dry-run file system answers as if its pretended changes had been made,
// and never changes the disk. Runs on the real disk of each backend.

#include "platform/dry_run_file_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/case_folding_file_system.h"
#include "platform/testing/temp_folder.h"

namespace {

using platform::DirectoryRow;
using platform::DryRunFileSystem;
using platform::testing::TempFolder;
using namespace std::chrono_literals;

#if defined(_WIN32)
// These are the values the tests expect from lastError: Windows system error codes in this branch,
// errno values in the other.
constexpr std::uint32_t kPathNotFound = 3;
constexpr std::uint32_t kFolderNotEmpty = 145;
constexpr std::uint32_t kAlreadyExists = 183;
#else
// ENOENT stands for a missing file and a missing folder alike, so this equals kFileNotFound here.
// Only the Windows run can tell the two failures apart.
constexpr std::uint32_t kPathNotFound = 2;
constexpr std::uint32_t kFolderNotEmpty = 39;
constexpr std::uint32_t kAlreadyExists = 17;
#endif
constexpr std::uint32_t kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND and ENOENT alike

// Keeps the order of the rows, so comparing the result with a list checks the sorting of a listing
// as well as its content.
std::vector<std::string> NamesOf(const std::vector<DirectoryRow>& rows) {
  std::vector<std::string> names;
  for (const DirectoryRow& row : rows) names.push_back(row.name);
  return names;
}

/// A real folder with a few files and a subfolder, and a dry run over it.
class DryRunFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.valid());
    ASSERT_TRUE(folder.writeFile("src\\app.dll", "MZ-app"));
    ASSERT_TRUE(folder.writeFile("src\\web.config", "<configuration/>"));
    ASSERT_TRUE(folder.writeFile("out\\old.txt", "old"));
    ASSERT_TRUE(folder.writeFile("out\\keep.txt", "keep"));
    // One hour back makes app.dll clearly older than web.config. Without it the two files, written
    // moments apart, could compare as equal, and the tests that expect -1 between them would be
    // unreliable.
    ASSERT_TRUE(folder.setWriteTime("src\\app.dll", -1h));
    // Taken last, once every file is in place, because ExpectDiskUnchanged compares the tree with
    // this snapshot.
    before = folder.listTree();
  }

  /// The disk holds exactly what it held before the test.
  void ExpectDiskUnchanged() {
    // EXPECT rather than ASSERT, so one difference does not hide the others. The two contents are
    // read as well because the tests pretend to replace or delete old.txt and to copy app.dll.
    EXPECT_EQ(folder.listTree(), before);
    EXPECT_EQ(folder.readFile("out\\old.txt"), "old");
    EXPECT_EQ(folder.readFile("src\\app.dll"), "MZ-app");
  }

  std::string at(const std::string& name) const { return folder.pathOf(name); }

  TempFolder folder;
  std::vector<std::string> before;
  // GoogleTest builds a new fixture for each test, so the pretended entries and the change count
  // start empty every time.
  DryRunFileSystem dryRun{platform::NativeFileSystem()};
};

TEST_F(DryRunFileSystemTest, AnswersReadsFromTheRealDiskWhileNothingIsPretended) {
  EXPECT_EQ(dryRun.attributes(at("src")).letters(), "D");
  EXPECT_TRUE(dryRun.fileExists(at("src\\app.dll")));
  EXPECT_EQ(dryRun.readFile(at("src\\web.config")), "<configuration/>");
  EXPECT_EQ(NamesOf(dryRun.listDirectory(at("src\\*"), std::nullopt)),
            (std::vector<std::string>{"app.dll", "web.config"}));
  // -1 means that the first file is the older one, here by the hour set in SetUp.
  EXPECT_EQ(dryRun.compareWriteTimes(at("src\\app.dll"), at("src\\web.config")), -1);
  EXPECT_EQ(dryRun.attributes(at("missing")).letters(), "");
  // Has to follow the failed query directly, since lastError speaks of the latest failure. The dry
  // run has set no code of its own here, so the inner system answers.
  EXPECT_EQ(dryRun.lastError(), kFileNotFound) << "the real system's code";
  EXPECT_EQ(dryRun.getChangeCount(), 0u);
}

TEST_F(DryRunFileSystemTest, ACreatedFolderExistsAndHoldsWhatIsWrittenIntoIt) {
  // The parent comes first: a folder or file can be pretended only where its folder exists, and
  // .deploy so far exists only in memory.
  ASSERT_TRUE(dryRun.createDirectory(at(".deploy")));
  ASSERT_TRUE(dryRun.createDirectory(at(".deploy\\release")));
  ASSERT_TRUE(dryRun.writeFile(at(".deploy\\release\\web.config"), "<merged/>"));

  EXPECT_EQ(dryRun.attributes(at(".deploy")).letters(), "D");
  // A trailing separator must lead to the same pretended entry as the plain path.
  EXPECT_EQ(dryRun.attributes(at(".deploy\\release\\")).letters(), "D");
  EXPECT_TRUE(dryRun.fileExists(at(".deploy\\release\\web.config")));
  EXPECT_EQ(dryRun.attributes(at(".deploy\\release\\web.config")).letters(), "A");
  EXPECT_EQ(dryRun.readFile(at(".deploy\\release\\web.config")), "<merged/>");
  // The selection "D" adds folders, with "." and "..", to the files. The pretended .deploy has to
  // be sorted in among the real out and src.
  EXPECT_EQ(NamesOf(dryRun.listDirectory(at("*"), std::string("D"))),
            (std::vector<std::string>{".", "..", ".deploy", "out", "src"}));
  // A path that ends in a separator lists the whole folder, as the mask "*" would.
  EXPECT_EQ(NamesOf(dryRun.listDirectory(at(".deploy\\release\\"), std::string("D"))),
            (std::vector<std::string>{".", "..", "web.config"}));
  const auto rows = dryRun.listDirectory(at(".deploy\\release\\web.config"), std::nullopt);
  ASSERT_EQ(rows.size(), 1u);
  // "<merged/>" is 9 characters long. The date and time are checked by length only, as their
  // values depend on when the test runs.
  EXPECT_EQ(rows[0].size, 9u);
  EXPECT_EQ(rows[0].writeDate.size(), 10u);
  EXPECT_EQ(rows[0].writeTime.size(), 8u);
  // Two folders and one file; the reads in between add nothing.
  EXPECT_EQ(dryRun.getChangeCount(), 3u);
  ExpectDiskUnchanged();
  EXPECT_FALSE(folder.exists(".deploy"));
}

TEST_F(DryRunFileSystemTest, ACopyShowsTheSourceContentSizeAndTime) {
  // The way the copy helper works: beside the target first, then moved in place.
  ASSERT_TRUE(dryRun.copyFile(at("src\\app.dll"), at("out\\~dc0001.tmp")));
  // The target is an existing real file, which the move replaces. The entry keeps pointing at
  // app.dll as its content, although the temporary name is gone afterwards.
  ASSERT_TRUE(dryRun.moveFileReplacing(at("out\\~dc0001.tmp"), at("out\\old.txt")));

  EXPECT_EQ(dryRun.attributes(at("out\\~dc0001.tmp")).letters(), "");
  EXPECT_EQ(dryRun.readFile(at("out\\old.txt")), "MZ-app");
  EXPECT_EQ(dryRun.compareWriteTimes(at("out\\old.txt"), at("src\\app.dll")), 0)
      << "a copy keeps the source's write time";
  // keep.txt dates from SetUp, while old.txt now carries the time of app.dll, an hour earlier, so
  // the first file is the newer one.
  EXPECT_EQ(dryRun.compareWriteTimes(at("out\\keep.txt"), at("out\\old.txt")), 1);
  const auto rows = dryRun.listDirectory(at("out\\*.txt"), std::nullopt);
  ASSERT_EQ(NamesOf(rows), (std::vector<std::string>{"keep.txt", "old.txt"}));
  // 6 is the length of "MZ-app"; the real old.txt has 3 bytes. The pretended row must therefore
  // hide the real one of the same name, not stand beside it.
  EXPECT_EQ(rows[1].size, 6u);
  ExpectDiskUnchanged();
}

TEST_F(DryRunFileSystemTest, AWrittenFileIsNewerThanRealOnesAndLaterWritesNewerStill) {
  ASSERT_TRUE(dryRun.writeFile(at("out\\first.xml"), "1"));
  ASSERT_TRUE(dryRun.writeFile(at("out\\second.xml"), "2"));
  EXPECT_EQ(dryRun.compareWriteTimes(at("out\\first.xml"), at("src\\web.config")), 1);
  EXPECT_EQ(dryRun.compareWriteTimes(at("src\\web.config"), at("out\\first.xml")), -1);
  // The order of the writes decides, not the clock, so two writes within the same tick still
  // compare as older and newer.
  EXPECT_EQ(dryRun.compareWriteTimes(at("out\\first.xml"), at("out\\second.xml")), -1);
  EXPECT_EQ(dryRun.compareWriteTimes(at("out\\first.xml"), at("out\\first.xml")), 0);
  EXPECT_EQ(dryRun.compareWriteTimes(at("out\\none.xml"), at("out\\first.xml")), 1)
      << "a missing file means copy";
  ExpectDiskUnchanged();
}

TEST_F(DryRunFileSystemTest, AGivenWriteTimeIsThatOfItsModel) {
  ASSERT_TRUE(dryRun.writeFile(at("out\\merged.xml"), "m"));
  // The model comes first, the target second. Until this call merged.xml counts as newer than
  // every real file, so the -1 against web.config below would be 1.
  ASSERT_TRUE(dryRun.copyWriteTime(at("src\\app.dll"), at("out\\merged.xml")));
  EXPECT_EQ(dryRun.compareWriteTimes(at("out\\merged.xml"), at("src\\app.dll")), 0);
  EXPECT_EQ(dryRun.compareWriteTimes(at("out\\merged.xml"), at("src\\web.config")), -1);
  // It stays with the file when it is moved into place.
  ASSERT_TRUE(dryRun.moveFileReplacing(at("out\\merged.xml"), at("out\\old.txt")));
  EXPECT_EQ(dryRun.compareWriteTimes(at("out\\old.txt"), at("src\\app.dll")), 0);
  EXPECT_EQ(dryRun.readFile(at("out\\old.txt")), "m");
  // A real file takes it too, its content staying what the disk holds.
  ASSERT_TRUE(dryRun.copyWriteTime(at("src\\app.dll"), at("out\\keep.txt")));
  EXPECT_EQ(dryRun.compareWriteTimes(at("out\\keep.txt"), at("src\\app.dll")), 0);
  EXPECT_EQ(dryRun.readFile(at("out\\keep.txt")), "keep");
  // And a written file's time.
  ASSERT_TRUE(dryRun.writeFile(at("out\\later.xml"), "l"));
  // The model is now a pretended file, whose time is a place in the order of writes. keep.txt
  // takes that place over, and so becomes newer than the real web.config.
  ASSERT_TRUE(dryRun.copyWriteTime(at("out\\later.xml"), at("out\\keep.txt")));
  EXPECT_EQ(dryRun.compareWriteTimes(at("out\\keep.txt"), at("out\\later.xml")), 0);
  EXPECT_EQ(dryRun.compareWriteTimes(at("out\\keep.txt"), at("src\\web.config")), 1);
  EXPECT_FALSE(dryRun.copyWriteTime(at("src\\missing"), at("out\\keep.txt")));
  EXPECT_FALSE(dryRun.copyWriteTime(at("src\\app.dll"), at("out\\missing")));
  EXPECT_EQ(dryRun.lastError(), kFileNotFound);
  ExpectDiskUnchanged();
}

TEST_F(DryRunFileSystemTest, ADeletedFileIsGoneForEveryQuery) {
  ASSERT_TRUE(dryRun.deleteFile(at("out\\old.txt")));
  EXPECT_EQ(dryRun.attributes(at("out\\old.txt")).letters(), "");
  EXPECT_FALSE(dryRun.fileExists(at("out\\old.txt")));
  // Absent, not an empty string: an empty file and a missing one stay distinct.
  EXPECT_EQ(dryRun.readFile(at("out\\old.txt")), std::nullopt);
  EXPECT_EQ(NamesOf(dryRun.listDirectory(at("out\\"), std::string("D"))),
            (std::vector<std::string>{".", "..", "keep.txt"}));
  EXPECT_FALSE(dryRun.deleteFile(at("out\\old.txt")));
  EXPECT_EQ(dryRun.lastError(), kFileNotFound);
  // The copy must fail although the disk still holds old.txt, because the pretended deletion
  // outranks the real file.
  EXPECT_FALSE(dryRun.copyFile(at("out\\old.txt"), at("out\\again.txt")));
  ExpectDiskUnchanged();
}

TEST_F(DryRunFileSystemTest, AFolderIsRemovedOnlyOnceItsFilesAreDeleted) {
  // The folder is judged by what it holds after the pretended changes. Both real files must be
  // deleted first, and only then does the same call succeed.
  EXPECT_FALSE(dryRun.removeDirectory(at("out")));
  EXPECT_EQ(dryRun.lastError(), kFolderNotEmpty);
  ASSERT_TRUE(dryRun.deleteFile(at("out\\old.txt")));
  ASSERT_TRUE(dryRun.deleteFile(at("out\\keep.txt")));
  ASSERT_TRUE(dryRun.removeDirectory(at("out")));
  EXPECT_EQ(dryRun.attributes(at("out")).letters(), "");
  EXPECT_EQ(NamesOf(dryRun.listDirectory(at("*"), std::string("D"))),
            (std::vector<std::string>{".", "..", "src"}));
  EXPECT_TRUE(dryRun.listDirectory(at("out\\*"), std::nullopt).empty());

  // Made again, it holds nothing of what the real folder holds.
  ASSERT_TRUE(dryRun.createDirectory(at("out")));
  // The disk still has keep.txt in out. Once a folder has been removed and made again, its real
  // children must stay hidden, or deleted files would come back.
  EXPECT_EQ(dryRun.attributes(at("out\\keep.txt")).letters(), "");
  EXPECT_EQ(NamesOf(dryRun.listDirectory(at("out\\"), std::string("D"))),
            (std::vector<std::string>{".", ".."}));
  ExpectDiskUnchanged();
}

TEST_F(DryRunFileSystemTest, RefusesWhatTheRealSystemWouldRefuse) {
  EXPECT_FALSE(dryRun.createDirectory(at("src")));
  EXPECT_EQ(dryRun.lastError(), kAlreadyExists);
  // Fails because the parent a does not exist; missing parents are not created along the way.
  EXPECT_FALSE(dryRun.createDirectory(at("a\\b")));
  EXPECT_EQ(dryRun.lastError(), kPathNotFound);
  EXPECT_FALSE(dryRun.writeFile(at("a\\b.txt"), "x"));
  EXPECT_EQ(dryRun.lastError(), kPathNotFound);
  EXPECT_FALSE(dryRun.copyFile(at("src\\app.dll"), at("a\\app.dll")));
  EXPECT_FALSE(dryRun.writeFile(at("src"), "x")) << "a folder is no file";
  EXPECT_FALSE(dryRun.deleteFile(at("src"))) << "a folder is no file";
  EXPECT_FALSE(dryRun.removeDirectory(at("src\\app.dll")));
  EXPECT_FALSE(dryRun.moveFileReplacing(at("src\\none.txt"), at("out\\none.txt")));
  // A refused change is not counted, so after all these failures the count is still zero.
  EXPECT_EQ(dryRun.getChangeCount(), 0u);
  ExpectDiskUnchanged();
}

TEST_F(DryRunFileSystemTest, ListingsKeepTheirMaskAndSelection) {
  ASSERT_TRUE(dryRun.createDirectory(at("out\\bin")));
  ASSERT_TRUE(dryRun.copyFile(at("src\\web.config"), at("out\\web.config")));
  ASSERT_TRUE(dryRun.writeFile(at("out\\Apple.txt"), "a"));

  // Without a selection the pretended folder bin is left out; with "D" below it appears, sorted by
  // name among the files.
  EXPECT_EQ(NamesOf(dryRun.listDirectory(at("out\\*"), std::nullopt)),
            (std::vector<std::string>{"Apple.txt", "keep.txt", "old.txt", "web.config"}))
      << "files only, sorted ignoring letter case";
  EXPECT_EQ(NamesOf(dryRun.listDirectory(at("out\\*"), std::string("D"))),
            (std::vector<std::string>{".", "..", "Apple.txt", "bin", "keep.txt", "old.txt",
                                      "web.config"}));
  EXPECT_EQ(NamesOf(dryRun.listDirectory(at("out\\*.config"), std::nullopt)),
            (std::vector<std::string>{"web.config"}));
  EXPECT_EQ(NamesOf(dryRun.listDirectory(at("out\\?pple.*"), std::nullopt)),
            (std::vector<std::string>{"Apple.txt"}));
  EXPECT_EQ(NamesOf(dryRun.listDirectory(at("out\\web.config"), std::nullopt)),
            (std::vector<std::string>{"web.config"}));
  // A listing of a missing folder is simply empty.
  EXPECT_TRUE(dryRun.listDirectory(at("none\\*"), std::nullopt).empty());
  ExpectDiskUnchanged();
}

/// The names of one folder and, per mask, the names a listing picks by the
/// rules of a Windows directory search. The disk's listing (the POSIX
/// backend's own matcher, or the Windows search itself) and the dry run's
/// listing of pretended files must both pick exactly these.
TEST(DryRunListing, PicksTheNamesTheDiskPicks) {
  // Kept in the order a listing returns, which ignores letter case: "noext" comes before
  // "Read.Me", though by byte value the capital R would come first. The lists in the cases follow
  // the same order, since they are compared element by element.
  const std::vector<std::string> names = {".a",  "a",      "a.b.c",   "a.txt",
                                          "ab",  "ab.txt", "abc",     "abc.txt",
                                          "b.a", "noext",  "Read.Me", "x.tar.gz"};
  struct Case {
    const char* mask;
    std::vector<std::string> picked;
  };
  const std::vector<std::string> all = names;
  const std::vector<Case> cases = {
      {"*", all},
      {"*.*", all},
      {"", all},
      {"a", {"a"}},
      {"a?", {"a", "ab"}},
      {"a??", {"a", "ab", "abc"}},
      {"?", {"a"}},
      {"*.", {"a", "ab", "abc", "noext"}},
      {"a.*", {"a", "a.b.c", "a.txt"}},
      {"*.txt", {"a.txt", "ab.txt", "abc.txt"}},
      {"*.TXT", {"a.txt", "ab.txt", "abc.txt"}},
      {"a?.txt", {"a.txt", "ab.txt"}},
      {"?.txt", {"a.txt"}},
      {"*b*", {"a.b.c", "ab", "ab.txt", "abc", "abc.txt", "b.a"}},
      {"a*c", {"a.b.c", "abc"}},
      {"*.c", {"a.b.c"}},
      {"*.gz", {"x.tar.gz"}},
      {"*.tar", {}},
      {".*", {".a"}},
      {"*.?", {".a", "a", "a.b.c", "ab", "abc", "b.a", "noext"}},
      {"read.me", platform::NativeFileSystem().namesIgnoreCase()
                      ? std::vector<std::string>{"Read.Me"}
                      : std::vector<std::string>{}},
      {"r*", {"Read.Me"}},
      {"none", {}},
  };
  TempFolder folder;
  ASSERT_TRUE(folder.valid());
  for (const std::string& name : names) ASSERT_TRUE(folder.writeFile("real\\" + name, "x"));
  // The dry run's pretended files: in a folder it made, and beside real ones.
  DryRunFileSystem dryRun(platform::NativeFileSystem());
  ASSERT_TRUE(dryRun.createDirectory(folder.pathOf("made")));
  // This folder is made on the disk, unlike "made", because real files are going to be written
  // into it.
  ASSERT_TRUE(folder.makeFolder("mixed"));
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(dryRun.writeFile(folder.pathOf("made\\" + names[i]), "x"));
    // Even positions become real files and odd ones pretended: .a is real, a is pretended, a.b.c
    // is real. Neighbours in the sorted result thus come from different sources and test the
    // merging.
    if (i % 2 == 0) {
      ASSERT_TRUE(folder.writeFile("mixed\\" + names[i], "x"));
    } else {
      ASSERT_TRUE(dryRun.writeFile(folder.pathOf("mixed\\" + names[i]), "x"));
    }
  }
  for (const Case& c : cases) {
    // Adds the mask to each failure message in this round, as the checks are the same for every
    // case.
    SCOPED_TRACE(std::string("mask ") + c.mask);
    const std::vector<DirectoryRow> real = platform::NativeFileSystem().listDirectory(
        folder.pathOf(std::string("real\\") + c.mask), std::nullopt);
    EXPECT_EQ(NamesOf(real), c.picked) << "the disk";
    // Compared with the disk's own listing rather than with the expected names, so a failure here
    // means that the dry run and the disk disagree.
    EXPECT_EQ(
        NamesOf(dryRun.listDirectory(folder.pathOf(std::string("made\\") + c.mask), std::nullopt)),
        NamesOf(real))
        << "pretended files";
    EXPECT_EQ(
        NamesOf(dryRun.listDirectory(folder.pathOf(std::string("mixed\\") + c.mask), std::nullopt)),
        NamesOf(real))
        << "pretended files beside real ones";
  }
}

/// The pretended entries take letter case as the file system below does: a
/// name in other letters finds a pretended file only where names ignore case.
TEST(DryRunLetterCase, FollowsTheFileSystemBelow) {
  TempFolder folder;
  ASSERT_TRUE(folder.makeFolder("out"));
  platform::testing::CaseFoldingFileSystem folding(platform::NativeFileSystem());
  // The same steps run over both inner systems. The cast is needed because the elements of a
  // braced list must share one type.
  for (platform::FileSystem* inner :
       {&platform::NativeFileSystem(), static_cast<platform::FileSystem*>(&folding)}) {
    // A new dry run each round, so New.txt from the first round cannot answer for the second.
    DryRunFileSystem dryRun(*inner);
    EXPECT_EQ(dryRun.namesIgnoreCase(), inner->namesIgnoreCase());
    ASSERT_TRUE(dryRun.writeFile(folder.pathOf("out\\New.txt"), "x"));
    EXPECT_TRUE(dryRun.fileExists(folder.pathOf("out\\New.txt")));
    // The folder and the file are both spelled in other letters, so the whole path has to be
    // folded, not just its last part.
    EXPECT_EQ(dryRun.fileExists(folder.pathOf("OUT\\new.TXT")), inner->namesIgnoreCase());
    EXPECT_EQ(NamesOf(dryRun.listDirectory(folder.pathOf("out\\NEW.TXT"), std::nullopt)).size(),
              inner->namesIgnoreCase() ? 1u : 0u);
  }
  EXPECT_FALSE(folder.exists("out\\New.txt"));
}

}  // namespace
