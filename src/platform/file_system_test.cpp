// The native file system keeps the interface's promises on a real disk. The
// same suite runs for the POSIX backend and, under Wine, the Windows one.

#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/copy_progress.h"
#include "platform/native_path.h"
#include "platform/process.h"
#include "platform/testing/temp_folder.h"

namespace {

using platform::DirectoryRow;
using platform::testing::TempFolder;
using namespace std::chrono_literals;

// Tests that provoke a plain missing file compare with this code; where the systems may answer
// differently they ask only for a code other than 0.
constexpr std::uint32_t kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND and ENOENT alike

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the names.
std::vector<std::string> NamesOf(const std::vector<DirectoryRow>& rows) {
  std::vector<std::string> names;
  for (const DirectoryRow& row : rows) names.push_back(row.name);
  return names;
}

// Matches the name with its letter case, unlike FileSystem::sameName, and returns a copy of the
// row that does not depend on the listing staying alive.
std::optional<DirectoryRow> RowNamed(const std::vector<DirectoryRow>& rows,
                                     const std::string& name) {
  for (const DirectoryRow& row : rows) {
    if (row.name == name) return row;
  }
  return std::nullopt;
}

// The test for an empty text comes first because back() needs at least one character.
bool HasTrailingBlank(const std::string& text) {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ');
}

// GoogleTest makes a new fixture object for each test, so each has its own `folder`, while `fs`
// refers to the one native file system they share. Files are prepared through `folder`, and the
// operation under test goes through `fs`.
class FileSystemTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, so no test works on paths of
  // a folder that could not be made.
  void SetUp() override { ASSERT_TRUE(folder.valid()); }

  /// The fixture most listing tests share.
  void MakeListingFixture() {
    // The names mix upper and lower case so that sorting by bytes would show: by bytes `Sub` comes
    // before `b.txt`, ignoring case it comes after `noext`.
    ASSERT_TRUE(folder.writeFile("b.txt", "bb"));
    ASSERT_TRUE(folder.writeFile("A.dll", "a"));
    ASSERT_TRUE(folder.writeFile("c.DLL", "ccc"));
    ASSERT_TRUE(folder.writeFile(".gitignore", "*.tmp"));
    // A name without a dot, which the mask *.* has to match all the same.
    ASSERT_TRUE(folder.writeFile("noext", ""));
    // Lies one level down, so a listing that went into subfolders would show it as an extra .dll
    // name.
    ASSERT_TRUE(folder.writeFile("Sub\\inner.dll", "x"));
    ASSERT_TRUE(folder.makeFolder(".assets"));
  }

  platform::FileSystem& fs = platform::NativeFileSystem();
  TempFolder folder;
};

// The folders `Sub` and `.assets` exist in the fixture but must be missing from both results, as
// no selection was given.
TEST_F(FileSystemTest, ListsFilesOnlyWithoutSelectionSortedIgnoringCase) {
  MakeListingFixture();
  EXPECT_EQ(NamesOf(fs.listDirectory(folder.pathOf("*"), std::nullopt)),
            (std::vector<std::string>{".gitignore", "A.dll", "b.txt", "c.DLL", "noext"}));
  // A mask ending in a backslash stands for every entry; files only still.
  EXPECT_EQ(NamesOf(fs.listDirectory(folder.path(), std::nullopt)),
            (std::vector<std::string>{".gitignore", "A.dll", "b.txt", "c.DLL", "noext"}));
}

// The selection adds folders to the files rather than replacing them, and both kinds are sorted
// together: `.assets` stands before `.gitignore`, and `Sub` comes last.
TEST_F(FileSystemTest, ListsFoldersTooWithSelectionD) {
  MakeListingFixture();
  const std::vector<DirectoryRow> rows = fs.listDirectory(folder.path(), "D");
  EXPECT_EQ(NamesOf(rows), (std::vector<std::string>{".", "..", ".assets", ".gitignore", "A.dll",
                                                     "b.txt", "c.DLL", "noext", "Sub"}));
  for (const char* name : {".", "..", ".assets", "Sub"}) {
    EXPECT_EQ(RowNamed(rows, name)->attributes.letters(), "D") << name;
  }
  // Which letters a plain file has depends on the backend (N exists on Windows only), so the test
  // asks for some letter and no D instead of an exact text.
  for (const char* name : {".gitignore", "A.dll", "noext"}) {
    const std::string attr = RowNamed(rows, name)->attributes.letters();
    EXPECT_FALSE(attr.empty()) << name;
    EXPECT_EQ(attr.find('D'), std::string::npos) << name << " " << attr;
  }
}

TEST_F(FileSystemTest, RowsCarrySizeAndUtcWriteDateAndTime) {
  ASSERT_TRUE(folder.writeFile("data.bin", std::string(1000, 'x')));
  // A fixed moment in UTC whose month, day, hour, minute and second are all single digits, so that
  // the row must pad them: 2001-02-03 and 04:05:06. A row giving local time would fail wherever
  // the zone is not UTC.
  const auto when = std::chrono::sys_days{std::chrono::year{2001} / 2 / 3} + 4h + 5min + 6s;
  ASSERT_TRUE(folder.setWriteTimeAt("data.bin", when));
  const std::vector<DirectoryRow> rows = fs.listDirectory(folder.pathOf("data.bin"), std::nullopt);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size, 1000u);
  EXPECT_EQ(rows[0].writeDate, "2001-02-03");
  EXPECT_EQ(rows[0].writeTime, "04:05:06");
}

TEST_F(FileSystemTest, WildcardMasksSelectByNameIgnoringCase) {
  MakeListingFixture();
  struct Case {
    const char* mask;
    std::vector<std::string> names;
  };
  // No selection is given, so `Sub` and S* find nothing although the folder is there. A mask
  // without wildcards acts as a look-up of one name, and one that matches nothing gives an empty
  // list.
  const std::vector<Case> cases = {
      {"*.dll", {"A.dll", "c.DLL"}},
      {"*.DLL", {"A.dll", "c.DLL"}},
      {"?.txt", {"b.txt"}},
      {"?.dll", {"A.dll", "c.DLL"}},
      {"a*", {"A.dll"}},
      {"*.*", {".gitignore", "A.dll", "b.txt", "c.DLL", "noext"}},
      {"n?ext", {"noext"}},
      {"*.xyz", {}},
      {"b.txt", {"b.txt"}},
      {"missing.txt", {}},
      {"Sub", {}},
      {"S*", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamesOf(fs.listDirectory(folder.pathOf(c.mask), std::nullopt)), c.names) << c.mask;
  }
}

TEST_F(FileSystemTest, MaskNamingOneFolderYieldsItWithSelectionD) {
  MakeListingFixture();
  // Without a trailing backslash the mask names the folder itself and gives its single row; with
  // one, as in the last check, it lists what the folder holds, with "." and ".." included.
  const std::vector<DirectoryRow> rows = fs.listDirectory(folder.pathOf("Sub"), "D");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Sub");
  EXPECT_EQ(rows[0].attributes.letters(), "D");
  EXPECT_EQ(NamesOf(fs.listDirectory(folder.pathOf("Sub\\"), "D")),
            (std::vector<std::string>{".", "..", "inner.dll"}));
}

TEST_F(FileSystemTest, MissingFolderListsNothing) {
  EXPECT_TRUE(fs.listDirectory(folder.pathOf("nowhere\\*"), "D").empty());
  EXPECT_TRUE(fs.listDirectory(folder.pathOf("nowhere\\"), std::nullopt).empty());
  // This overload drops the listing's gaps and an empty result looks like a mask without matches,
  // so the error code is what still tells of the missing folder.
  EXPECT_NE(fs.lastError(), 0u);
}

TEST_F(FileSystemTest, AttributesOfFoldersFilesAndMissingPaths) {
  MakeListingFixture();
  EXPECT_EQ(fs.attributes(folder.pathOf("Sub")).letters(), "D");
  // A trailing backslash does not change which folder is meant.
  EXPECT_EQ(fs.attributes(folder.pathOf("Sub\\")).letters(), "D");
  EXPECT_EQ(fs.attributes(folder.pathOf(".assets")).letters(), "D");
  const std::string file = fs.attributes(folder.pathOf("b.txt")).letters();
  EXPECT_FALSE(file.empty());
  EXPECT_EQ(file.find('D'), std::string::npos) << file;
  // Compared with the letters of an ordinary file made in the same way, so a backend that gave a
  // leading dot the letter H would fail here.
  EXPECT_EQ(fs.attributes(folder.pathOf(".gitignore")).letters(), file)
      << "dot files are not hidden";
  EXPECT_EQ(fs.attributes(folder.pathOf("missing")).letters(), "");
  EXPECT_EQ(fs.attributes(folder.pathOf("missing\\deeper")).letters(), "");
  // The fixture holds b.txt, which both patterns would match if the path were read as a mask, so
  // an empty answer shows that it is taken as a name.
  EXPECT_EQ(fs.attributes(folder.pathOf("*.txt")).letters(), "") << "a wildcard names no one path";
  EXPECT_EQ(fs.attributes(folder.pathOf("b.t?t")).letters(), "");
}

TEST_F(FileSystemTest, ReadOnlyFileCarriesR) {
  ASSERT_TRUE(folder.writeFile("locked.txt", "x"));
  ASSERT_TRUE(folder.setReadOnly("locked.txt", true));
  // Only R and the lack of D are checked, since the letters that stand beside R differ between
  // backends.
  const std::string attr = fs.attributes(folder.pathOf("locked.txt")).letters();
  EXPECT_NE(attr.find('R'), std::string::npos) << attr;
  EXPECT_EQ(attr.find('D'), std::string::npos) << attr;
}

TEST_F(FileSystemTest, FileExistsOnlyForFiles) {
  MakeListingFixture();
  EXPECT_TRUE(fs.fileExists(folder.pathOf("b.txt")));
  EXPECT_TRUE(fs.fileExists(folder.pathOf("noext")));
  EXPECT_FALSE(fs.fileExists(folder.pathOf("Sub")));
  EXPECT_FALSE(fs.fileExists(folder.pathOf("missing.txt")));
}

TEST_F(FileSystemTest, ComparesWriteTimes) {
  ASSERT_TRUE(folder.writeFile("old.txt", "o"));
  ASSERT_TRUE(folder.writeFile("new.txt", "n"));
  ASSERT_TRUE(folder.writeFile("same.txt", "s"));
  ASSERT_TRUE(folder.setWriteTime("old.txt", -3600s));
  // Taking the time over is what makes the two equal. Two files written one after the other may
  // differ at the full resolution that the comparison uses.
  ASSERT_TRUE(folder.copyWriteTime("new.txt", "same.txt"));
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("old.txt"), folder.pathOf("new.txt")), -1);
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("new.txt"), folder.pathOf("old.txt")), 1);
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("new.txt"), folder.pathOf("same.txt")), 0);
  // What cannot be read counts as newer: it is copied.
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("missing"), folder.pathOf("new.txt")), 1);
  // An unreadable file gives 1 on either side, so the result is not antisymmetric: swapping the
  // arguments does not turn it into -1.
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("old.txt"), folder.pathOf("missing")), 1);
}

TEST_F(FileSystemTest, CreatesAndRemovesOneDirectoryLevel) {
  EXPECT_TRUE(fs.createDirectory(folder.pathOf("made")));
  EXPECT_EQ(fs.attributes(folder.pathOf("made")).letters(), "D");
  EXPECT_FALSE(fs.createDirectory(folder.pathOf("made"))) << "exists already";
  EXPECT_NE(fs.lastError(), 0u);
  EXPECT_FALSE(fs.createDirectory(folder.pathOf("absent\\child"))) << "parent missing";
  EXPECT_NE(fs.lastError(), 0u);
  // A backend that made the whole chain of folders would have left the parent behind, even if the
  // call had then failed.
  EXPECT_FALSE(folder.exists("absent"));
  EXPECT_TRUE(fs.removeDirectory(folder.pathOf("made")));
  EXPECT_FALSE(folder.exists("made"));
}

// Two runs of one configuration: the second finds the lock held (the lock
// of another open file, as of another process), and takes it once it is free.
TEST_F(FileSystemTest, ALockFileHasOneHolderAtATime) {
  const std::string lockFile = folder.pathOf("release.lock");
  // Starts as true so that the first call has to clear it; a backend that set it only when the
  // lock is held would fail the check below.
  bool busy = true;
  std::unique_ptr<platform::FileLock> first = fs.tryLockFile(lockFile, busy);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(busy);
  EXPECT_TRUE(folder.exists("release.lock")) << "made when missing";
  std::unique_ptr<platform::FileLock> second = fs.tryLockFile(lockFile, busy);
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(busy);
  // Destroying the object is what gives up the lock, so the next attempt succeeds within the same
  // process and without deleting the lock file.
  first.reset();
  second = fs.tryLockFile(lockFile, busy);
  EXPECT_NE(second, nullptr);
  EXPECT_FALSE(busy);
  // A null result alone does not say why. `busy` separates a lock that another holds from a
  // failure, whose reason is then in lastError().
  EXPECT_EQ(fs.tryLockFile(folder.pathOf("absent\\release.lock"), busy), nullptr);
  EXPECT_FALSE(busy) << "a lock file that can not be made is no other run";
  EXPECT_NE(fs.lastError(), 0u);
}

TEST_F(FileSystemTest, RemoveDirectoryRefusesAFolderThatHoldsSomething) {
  ASSERT_TRUE(folder.writeFile("full\\keep.txt", "k"));
  EXPECT_FALSE(fs.removeDirectory(folder.pathOf("full")));
  EXPECT_NE(fs.lastError(), 0u);
  // Reading the file back shows that the refused call did not empty the folder on its way to
  // failing.
  EXPECT_EQ(folder.readFile("full\\keep.txt"), "k");
}

TEST_F(FileSystemTest, DeleteFileRemovesFilesOnly) {
  ASSERT_TRUE(folder.writeFile("gone.txt", "g"));
  ASSERT_TRUE(folder.makeFolder("folder"));
  EXPECT_TRUE(fs.deleteFile(folder.pathOf("gone.txt")));
  EXPECT_FALSE(folder.exists("gone.txt"));
  EXPECT_FALSE(fs.deleteFile(folder.pathOf("folder")));
  EXPECT_TRUE(folder.exists("folder"));
  // Deleting twice is a failure, not a silent success: a caller content with the file being gone
  // has to look at the code.
  EXPECT_FALSE(fs.deleteFile(folder.pathOf("gone.txt")));
  EXPECT_EQ(fs.lastError(), kFileNotFound);
}

TEST_F(FileSystemTest, ErrorsComeWithASystemTextWithoutLineBreak) {
  EXPECT_FALSE(fs.deleteFile(folder.pathOf("missing.txt")));
  const std::uint32_t code = fs.lastError();
  const std::string text = fs.errorText(code);
  EXPECT_FALSE(text.empty());
  // Windows ends its system messages with a line break, which the backend has to strip. The
  // wording is not compared, as it depends on the system and its language.
  EXPECT_FALSE(HasTrailingBlank(text)) << "[" << text << "]";
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST_F(FileSystemTest, WritesAndReadsBytesUnchanged) {
  // The length is given because the text holds a NUL, where a string made from the bare literal
  // would end. The CR LF, the lone LF and the byte 0xff are what a text mode or a character
  // conversion would alter.
  const std::string bytes("line\r\nnext\n\0binary\xff", 19);
  EXPECT_TRUE(fs.writeFile(folder.pathOf("data.bin"), bytes));
  EXPECT_EQ(fs.readFile(folder.pathOf("data.bin")), bytes);
  EXPECT_EQ(folder.readFile("data.bin"), bytes);
  EXPECT_TRUE(fs.writeFile(folder.pathOf("data.bin"), "short")) << "replaces, truncating";
  EXPECT_EQ(folder.readFile("data.bin"), "short");
  EXPECT_TRUE(fs.writeFile(folder.pathOf("empty.txt"), ""));
  // An empty file reads as a present but empty string; an absent value is kept for failure.
  EXPECT_EQ(fs.readFile(folder.pathOf("empty.txt")), "");
}

TEST_F(FileSystemTest, ReadAndWriteFailWithCodes) {
  EXPECT_EQ(fs.readFile(folder.pathOf("missing.txt")), std::nullopt);
  EXPECT_EQ(fs.lastError(), kFileNotFound);
  EXPECT_FALSE(fs.writeFile(folder.pathOf("absent\\file.txt"), "x"));
  EXPECT_NE(fs.lastError(), 0u);
  // A failed write must not make the missing parent folder as a side effect.
  EXPECT_FALSE(folder.exists("absent"));
}

TEST_F(FileSystemTest, CopyReplacesTargetAndKeepsWriteTime) {
  ASSERT_TRUE(folder.writeFile("source.txt", "new content"));
  // The old content has 27 bytes and the new one 11, so a copy that overwrote without cutting the
  // file would leave a visible tail.
  ASSERT_TRUE(folder.writeFile("target.txt", "old and much longer content"));
  // Moves the source's time away from the moment of the copy; otherwise a target merely stamped
  // with the current time might pass as equal.
  ASSERT_TRUE(folder.setWriteTime("source.txt", -7200s));
  EXPECT_TRUE(fs.copyFile(folder.pathOf("source.txt"), folder.pathOf("target.txt")));
  EXPECT_EQ(folder.readFile("target.txt"), "new content");
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("source.txt"), folder.pathOf("target.txt")), 0);
  EXPECT_TRUE(fs.copyFile(folder.pathOf("source.txt"), folder.pathOf("fresh.txt")));
  EXPECT_EQ(folder.readFile("fresh.txt"), "new content");
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("source.txt"), folder.pathOf("fresh.txt")), 0);
}

TEST_F(FileSystemTest, CopyTellsTheSourceAsListedAndTheBytesItWrote) {
  ASSERT_TRUE(folder.writeFile("source.txt", "eleven byte"));
  ASSERT_TRUE(folder.setWriteTime("source.txt", -7200s));
  const std::vector<platform::DirectoryRow> rows =
      fs.listDirectory(folder.pathOf("source.txt"), std::nullopt);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0].writeStamp.has_value());
  // The text is 11 bytes long. Listing and copy must give stamps in the same units, so that a
  // caller can compare the copy's source with the row it decided on and notice a change in
  // between.
  const platform::FileState listed{11, rows[0].writeStamp};
  const std::optional<platform::CopiedFile> copied =
      fs.copyFile(folder.pathOf("source.txt"), folder.pathOf("copy.txt"));
  ASSERT_TRUE(copied.has_value());
  EXPECT_EQ(copied->opened, listed);
  // Nothing rewrites the source here, so its state after reading equals the one at opening, and
  // the bytes written equal its size.
  EXPECT_EQ(copied->read, listed);
  EXPECT_EQ(copied->bytes, 11u);
}

TEST_F(FileSystemTest, CopiesAWriteTimeInEitherDirection) {
  ASSERT_TRUE(folder.writeFile("old.txt", "o"));
  ASSERT_TRUE(folder.writeFile("target.txt", "t"));
  ASSERT_TRUE(folder.setWriteTime("old.txt", -7200s));
  EXPECT_TRUE(fs.copyWriteTime(folder.pathOf("old.txt"), folder.pathOf("target.txt")));
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("old.txt"), folder.pathOf("target.txt")), 0);
  EXPECT_EQ(folder.readFile("target.txt"), "t") << "only the time changes";
  ASSERT_TRUE(folder.writeFile("new.txt", "n"));
  // The target first took an older time and now takes a newer one, so a backend able to move a
  // time in one direction only would fail.
  ASSERT_TRUE(folder.setWriteTime("new.txt", 3600s));
  EXPECT_TRUE(fs.copyWriteTime(folder.pathOf("new.txt"), folder.pathOf("target.txt")));
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("new.txt"), folder.pathOf("target.txt")), 0);

  EXPECT_FALSE(fs.copyWriteTime(folder.pathOf("missing.txt"), folder.pathOf("target.txt")));
  EXPECT_EQ(fs.lastError(), kFileNotFound);
  EXPECT_FALSE(fs.copyWriteTime(folder.pathOf("old.txt"), folder.pathOf("missing.txt")));
  EXPECT_EQ(fs.lastError(), kFileNotFound);
  // A missing target must not be made just to carry a time.
  EXPECT_FALSE(folder.exists("missing.txt"));
}

TEST_F(FileSystemTest, CopyFailsWithCodes) {
  EXPECT_FALSE(fs.copyFile(folder.pathOf("missing.txt"), folder.pathOf("target.txt")));
  EXPECT_EQ(fs.lastError(), kFileNotFound);
  // With the source missing, the copy must leave no target at all, not even an empty one.
  EXPECT_FALSE(folder.exists("target.txt"));
  ASSERT_TRUE(folder.writeFile("source.txt", "s"));
  EXPECT_FALSE(fs.copyFile(folder.pathOf("source.txt"), folder.pathOf("absent\\target.txt")));
  EXPECT_NE(fs.lastError(), 0u);
}

TEST_F(FileSystemTest, CopyKeepsEveryByteOfLargeAndEmptyFiles) {
  // This makes 3,145,745 bytes; the 17 beyond the round size leave a short last piece for a copy
  // that works in blocks.
  std::string large(3 * 1024 * 1024 + 17, '\0');
  // The first term repeats every 256 bytes, and the second shifts the pattern by one for each
  // 4096. Byte 0 is 0, while byte 4096 is 28672 + 1, which is 1 in its low eight bits, so
  // neighbouring blocks that were swapped or repeated would show.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4096);
  ASSERT_TRUE(folder.writeFile("large.bin", large));
  ASSERT_TRUE(folder.writeFile("empty.bin", ""));
  ASSERT_TRUE(folder.writeFile("old.bin", "an older and longer content than empty"));
  EXPECT_TRUE(fs.copyFile(folder.pathOf("large.bin"), folder.pathOf("copy.bin")));
  EXPECT_EQ(folder.readFile("copy.bin"), large);
  // There is nothing to write here, yet the old content has to go: the target must be cut to
  // length 0.
  EXPECT_TRUE(fs.copyFile(folder.pathOf("empty.bin"), folder.pathOf("old.bin")));
  EXPECT_EQ(folder.readFile("old.bin"), "");
}

TEST_F(FileSystemTest, FlushesFilesAndFoldersAndFailsWithCodesForMissingOnes) {
  ASSERT_TRUE(folder.writeFile("sub\\file.txt", "content"));
  // Only the result can be checked, as whether the bytes would survive a power loss is not visible
  // from a running program.
  EXPECT_TRUE(fs.flushFile(folder.pathOf("sub\\file.txt")));
  EXPECT_TRUE(fs.flushFolder(folder.pathOf("sub")));
  EXPECT_FALSE(fs.flushFile(folder.pathOf("sub\\missing.txt")));
  EXPECT_EQ(fs.lastError(), kFileNotFound);
  EXPECT_FALSE(fs.flushFolder(folder.pathOf("missing")));
  EXPECT_NE(fs.lastError(), 0u);
  EXPECT_EQ(folder.readFile("sub\\file.txt"), "content");
}

TEST_F(FileSystemTest, CopyOntoItselfKeepsTheContent) {
  ASSERT_TRUE(folder.writeFile("self.txt", "precious"));
  // The result is left unchecked on purpose: the call may succeed or fail, but opening the file as
  // its own target must not empty it.
  fs.copyFile(folder.pathOf("self.txt"), folder.pathOf("self.txt"));
  EXPECT_EQ(folder.readFile("self.txt"), "precious");
}

/// A new file is made only where nothing is: a file, a folder or a link
/// (where links can be made) at the name is left as it is, and the call fails
/// with the file-exists error, so that a caller takes another name.
TEST_F(FileSystemTest, NewFilesAreMadeOnlyWhereNothingIs) {
  ASSERT_TRUE(folder.writeFile("source.txt", "source"));
  ASSERT_TRUE(folder.writeFile("taken.txt", "not ours"));
  ASSERT_TRUE(folder.makeFolder("folder"));
  ASSERT_TRUE(folder.writeFile("elsewhere.txt", "theirs"));
  // Making a link can be refused, for instance on Windows without the privilege for it. The link
  // case is then left out, and the others still run.
  const bool links = folder.makeSymlink("link.txt", folder.pathOf("elsewhere.txt"));
  std::vector<std::string> taken = {"taken.txt", "folder"};
  if (links) taken.push_back("link.txt");
  for (const std::string& name : taken) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs.writeNewFile(folder.pathOf(name), "ours"));
    EXPECT_EQ(fs.lastError(), platform::FileExistsError());
    EXPECT_FALSE(fs.copyToNewFile(folder.pathOf("source.txt"), folder.pathOf(name)));
    EXPECT_EQ(fs.lastError(), platform::FileExistsError());
  }
  EXPECT_EQ(folder.readFile("taken.txt"), "not ours");
  // This is the file the link leads to: had either call written through the link, it would now
  // hold `ours` or `source`.
  EXPECT_EQ(folder.readFile("elsewhere.txt"), "theirs");
  EXPECT_TRUE(fs.writeNewFile(folder.pathOf("written.txt"), "ours"));
  EXPECT_EQ(folder.readFile("written.txt"), "ours");
  const std::optional<platform::CopiedFile> copied =
      fs.copyToNewFile(folder.pathOf("source.txt"), folder.pathOf("copied.txt"));
  ASSERT_TRUE(copied.has_value());
  // The text `source` has 6 bytes.
  EXPECT_EQ(copied->bytes, 6u);
  EXPECT_EQ(folder.readFile("copied.txt"), "source");
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("source.txt"), folder.pathOf("copied.txt")), 0);
}

TEST_F(FileSystemTest, MoveReplacesTarget) {
  ASSERT_TRUE(folder.writeFile("from.txt", "from"));
  ASSERT_TRUE(folder.writeFile("to.txt", "to"));
  EXPECT_TRUE(fs.moveFileReplacing(folder.pathOf("from.txt"), folder.pathOf("to.txt")));
  EXPECT_EQ(folder.readFile("to.txt"), "from");
  EXPECT_FALSE(folder.exists("from.txt"));
  // The first move took from.txt away, so repeating it fails, and the failure must leave the
  // replaced target as it is.
  EXPECT_FALSE(fs.moveFileReplacing(folder.pathOf("from.txt"), folder.pathOf("to.txt")));
  EXPECT_EQ(fs.lastError(), kFileNotFound);
  EXPECT_EQ(folder.readFile("to.txt"), "from");
}

/// Makes a folder the process's current folder for its lifetime.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder)
      : _Saved(std::filesystem::current_path(_Error)) {
    std::filesystem::current_path(folder, _Error);
  }
  // The current folder belongs to the whole process, so later tests would inherit the change. The
  // overload with an error code is used because an exception leaving a destructor would end the
  // program.
  ~CurrentFolder() { std::filesystem::current_path(_Saved, _Error); }
  bool changed() const { return !_Error; }

 private:
  // Must stay declared before `_Saved`, whose initialiser already writes to it: members are
  // initialised in the order of their declaration.
  std::error_code _Error;
  std::filesystem::path _Saved;
};

TEST_F(FileSystemTest, PathsNotRootedAreNeverTakenFromTheCurrentFolder) {
  ASSERT_TRUE(folder.writeFile("here.txt", "h"));
  ASSERT_TRUE(folder.makeFolder("sub"));
  // A local of the test body, so the former current folder is back before the fixture's `folder`
  // is destroyed; Windows does not remove a folder that is a process's current one.
  CurrentFolder inside(platform::ToNativePath(folder.path()));
  ASSERT_TRUE(inside.changed());
  // Both names do exist in the current folder, so handing them to the system as they are would
  // find them. The backend has to refuse a path without a root itself.
  EXPECT_EQ(fs.attributes("here.txt").letters(), "");
  EXPECT_EQ(fs.attributes("sub").letters(), "");
  EXPECT_FALSE(fs.fileExists("here.txt"));
  EXPECT_EQ(fs.readFile("here.txt"), std::nullopt);
  EXPECT_NE(fs.lastError(), 0u);
  EXPECT_TRUE(fs.listDirectory("sub\\", "D").empty());
  EXPECT_TRUE(fs.listDirectory("*", "D").empty());
  EXPECT_FALSE(fs.writeFile("made.txt", "x"));
  EXPECT_FALSE(fs.createDirectory("made"));
  // Here the target is rooted and only the source is not; one such path is enough to make the copy
  // fail.
  EXPECT_FALSE(fs.copyFile("here.txt", folder.pathOf("copy.txt")));
  EXPECT_FALSE(fs.deleteFile("here.txt"));
  EXPECT_FALSE(fs.removeDirectory("sub"));
  // The tree is as it was made: no call above created, copied or removed anything.
  EXPECT_EQ(folder.listTree(), (std::vector<std::string>{"here.txt", "sub\\"}));
}

TEST_F(FileSystemTest, PathsHoldingANulCharacterNameNothing) {
  // Cut at the NUL, the path would name the file "a".
  ASSERT_TRUE(folder.writeFile("a", "kept"));
  // The count of 3 keeps the NUL and the `b` in the name; without it the string would end after
  // `a`.
  const std::string withNul = folder.pathOf(std::string("a\0b", 3));
  EXPECT_FALSE(fs.writeFile(withNul, "x"));
  EXPECT_EQ(fs.attributes(withNul).letters(), "");
  EXPECT_EQ(fs.readFile(withNul), std::nullopt);
  EXPECT_FALSE(fs.deleteFile(withNul));
  // The failed calls left neither a new file nor a deletion behind, so the path was refused and
  // not shortened.
  EXPECT_EQ(folder.listTree(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(folder.readFile("a"), "kept");
}

TEST_F(FileSystemTest, ExecutablePathNamesThisProgram) {
  const std::string path = platform::ExecutablePath();
  // Only a part is looked for, since the folder and a possible extension depend on the build.
  EXPECT_NE(path.find("dc_platform_tests"), std::string::npos) << path;
  // The path must come in the form the interface takes, rooted and with backslashes, or this
  // look-up would not find it.
  EXPECT_TRUE(fs.fileExists(path)) << path;
}

}  // namespace

namespace {

TEST_F(FileSystemTest, ACopyTellsItsBytesAsItWritesThem) {
  // Larger than one chunk, so that a host sees it move before it ends.
  const std::string content(std::size_t{9} << 20, 'x');
  ASSERT_TRUE(folder.writeFile("large.bin", content));
  // The count may already include copies made earlier in this process, so the test takes the
  // difference and not the value.
  const std::uint64_t before = platform::CopiedBytes();
  ASSERT_TRUE(fs.copyFile(folder.pathOf("large.bin"), folder.pathOf("copy.bin")));
  // Equality is exact: a chunk left out or reported twice would change the sum from 9,437,184.
  EXPECT_EQ(platform::CopiedBytes() - before, content.size());
}

}  // namespace
