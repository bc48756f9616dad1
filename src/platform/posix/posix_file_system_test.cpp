// What only the POSIX backend shows: nanosecond times, symbolic links, mode
// bits, and paths that have no meaning here.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/posix/beneath.h"
#include "platform/process.h"
#include "platform/testing/temp_folder.h"

namespace {

using platform::DirectoryRow;
using platform::testing::TempFolder;

// Exact, case-sensitive search that returns a copy of the first match, or nullopt when no row has
// the name. The tests apply -> to the result directly, so they ask for names they have put in the
// folder themselves.
std::optional<DirectoryRow> RowNamed(const std::vector<DirectoryRow>& rows,
                                     const std::string& name) {
  for (const DirectoryRow& row : rows) {
    if (row.name == name) return row;
  }
  return std::nullopt;
}

// Keeps the order of the rows, so comparing the result with a vector checks the order of a listing
// as well as its content.
std::vector<std::string> NamesOf(const std::vector<DirectoryRow>& rows) {
  std::vector<std::string> names;
  for (const DirectoryRow& row : rows) names.push_back(row.name);
  return names;
}

// Gives each test a temporary folder of its own and the native file system to try on it. Tests
// prepare entries through folder, or by direct system calls where folder has no means, then
// compare what fs reports. Names passed to the helpers are relative to the folder and written with
// backslashes.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no test works with a
  // folder that could not be made.
  void SetUp() override { ASSERT_TRUE(folder.valid()); }

  // The path of an entry in the form that system calls and std::filesystem take; fs itself is
  // given folder.pathOf instead.
  std::string native(const std::string& name) const {
    return platform::ToNativePath(folder.pathOf(name));
  }
  // Sets access and write time alike. A symbolic link is stamped itself, not followed, so a test
  // can give a link another time than its file. Nanoseconds count forward from the second, so a
  // moment before 1970 is a negative second with a positive remainder.
  bool setTime(const std::string& name, time_t seconds, long nanoseconds) const {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    return ::utimensat(AT_FDCWD, native(name).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
  }
  // Uses lstat, so a link is described as a link and S_ISLNK can tell whether a copy made or kept
  // one.
  struct stat statOf(const std::string& name) const {
    // Zeroed first, so that a failed lstat does not hand back indeterminate fields.
    struct stat info {};
    ::lstat(native(name).c_str(), &info);
    return info;
  }

  platform::FileSystem& fs = platform::NativeFileSystem();
  TempFolder folder;
};

TEST_F(PosixFileSystemTest, LibraryPathsMapToNativePaths) {
  ASSERT_TRUE(folder.writeFile("bin\\a.dll", "MZ"));
  EXPECT_EQ(folder.path().front(), '\\');
  EXPECT_TRUE(std::filesystem::exists(native("bin\\a.dll")));
  // A single backslash left over would be part of a file name here, not a separator, and the path
  // would lead elsewhere.
  EXPECT_EQ(native("bin\\a.dll").find('\\'), std::string::npos);
  EXPECT_EQ(fs.readFile(folder.pathOf("bin\\a.dll")), "MZ");
  EXPECT_EQ(platform::ExecutablePath().front(), '\\');
}

// A backslash is an ordinary character in a POSIX name but the separator in a library path. Listed
// as it is, "a\b.txt" would be taken for b.txt in a folder a.
TEST_F(PosixFileSystemTest, NamesHoldingBackslashesAreNotListed) {
  ASSERT_TRUE(folder.writeFile("kept.txt", "k"));
  // Written through a native path, since folder.writeFile would take the backslash for a
  // separator. The temporary stream closes at the end of the statement, so the file is there
  // before the listing.
  std::ofstream(platform::ToNativePath(folder.path()) + "a\\b.txt") << "x";
  EXPECT_EQ(NamesOf(fs.listDirectory(folder.path() + "*", std::nullopt)),
            (std::vector<std::string>{"kept.txt"}));
  // The selection "D" lets folders in, and with them the entries "." and "..".
  EXPECT_EQ(NamesOf(fs.listDirectory(folder.path(), std::string("D"))),
            (std::vector<std::string>{".", "..", "kept.txt"}));
}

TEST_F(PosixFileSystemTest, NamesHoldingBackslashesAreNamedAsLeftOut) {
  ASSERT_TRUE(folder.writeFile("kept.txt", "k"));
  const std::string nativeFolder = platform::ToNativePath(folder.path());
  std::ofstream(nativeFolder + "a\\b.txt") << "x";
  ASSERT_TRUE(std::filesystem::create_directory(nativeFolder + "c\\d"));
  platform::ListingGaps gaps;
  // No selection means files only, so of the two names with a backslash just the file is reported
  // as left out, although the mask is not what keeps the folder away from a later "D" listing.
  EXPECT_EQ(NamesOf(fs.listDirectory(folder.path() + "*.txt", std::nullopt, gaps)),
            (std::vector<std::string>{"kept.txt"}));
  EXPECT_EQ(gaps.unnamable, (std::vector<std::string>{"a\\b.txt"}));
  EXPECT_EQ(gaps.error, 0u);
  // With folders the folder is named too; a pattern it does not match, neither.
  fs.listDirectory(folder.path(), std::string("D"), gaps);
  // The names left out come in no promised order, so they are sorted before the comparison.
  std::sort(gaps.unnamable.begin(), gaps.unnamable.end());
  EXPECT_EQ(gaps.unnamable, (std::vector<std::string>{"a\\b.txt", "c\\d"}));
  // The same gaps object still holds two names from the call before. It has to come back empty,
  // which shows that a listing clears what an earlier one left in it.
  fs.listDirectory(folder.path() + "k*", std::string("D"), gaps);
  EXPECT_TRUE(gaps.unnamable.empty());
}

TEST_F(PosixFileSystemTest, OnlyAFolderThatExistsButCannotBeReadIsAGap) {
  ASSERT_TRUE(folder.writeFile("file.txt", "f"));
  platform::ListingGaps gaps;
  // Two masks lead into a folder that does not exist and two treat a file as a folder. In each
  // case there is nothing to list, so the empty result is complete and the error stays 0.
  for (const std::string mask : {"missing\\", "missing\\*.txt", "file.txt\\", "file.txt\\*"}) {
    EXPECT_TRUE(fs.listDirectory(folder.pathOf(mask), std::string("D"), gaps).empty()) << mask;
    EXPECT_EQ(gaps.error, 0u) << mask;
  }
  // Mode bits deny nothing to root.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  ASSERT_TRUE(folder.makeFolder("closed"));
  // Mode 0 keeps even the owner from reading the folder, while it still exists. The mode is put
  // back at the end, because a folder that cannot be opened can stop a recursive removal of the
  // tree.
  ASSERT_EQ(::chmod(native("closed").c_str(), 0), 0);
  EXPECT_TRUE(fs.listDirectory(folder.pathOf("closed\\"), std::string("D"), gaps).empty());
  EXPECT_EQ(gaps.error, static_cast<std::uint32_t>(EACCES));
  ::chmod(native("closed").c_str(), 0755);
}

TEST_F(PosixFileSystemTest, AttributeLettersOfFilesAndFolders) {
  ASSERT_TRUE(folder.writeFile("plain.txt", "p"));
  ASSERT_TRUE(folder.writeFile("locked.txt", "l"));
  ASSERT_TRUE(folder.makeFolder("open"));
  ASSERT_TRUE(folder.makeFolder("sealed"));
  ASSERT_TRUE(folder.setReadOnly("locked.txt", true));
  ASSERT_TRUE(folder.setReadOnly("sealed", true));
  EXPECT_EQ(fs.attributes(folder.pathOf("plain.txt")).letters(), "A");
  // The order of the letters is fixed and differs by kind: a read-only file gives "RA", a
  // read-only folder "DR".
  EXPECT_EQ(fs.attributes(folder.pathOf("locked.txt")).letters(), "RA");
  EXPECT_EQ(fs.attributes(folder.pathOf("open")).letters(), "D");
  EXPECT_EQ(fs.attributes(folder.pathOf("sealed")).letters(), "DR");
  // A backslash at the end asks for a folder. The file exists, so the error is ENOTDIR and not
  // ENOENT.
  EXPECT_EQ(fs.attributes(folder.pathOf("plain.txt\\")).letters(), "") << "a file is no folder";
  EXPECT_EQ(fs.lastError(), static_cast<std::uint32_t>(ENOTDIR));
  // A listing has to give the same letters as a question about the single path.
  const std::vector<DirectoryRow> rows = fs.listDirectory(folder.path(), "D");
  EXPECT_EQ(RowNamed(rows, "sealed")->attributes.letters(), "DR");
  EXPECT_EQ(RowNamed(rows, "locked.txt")->attributes.letters(), "RA");
}

/// A path names one entry, whatever characters its name holds; only a
/// listing's mask reads `*` and `?` as wildcards.
TEST_F(PosixFileSystemTest, NamesHoldingWildcardsAreNamesOutsideAMask) {
  // qa.txt is the decoy: it would match "q?.txt" if the name were read as a pattern, and its size
  // of 1 would give it away below.
  ASSERT_TRUE(folder.writeFile("q?.txt", "question"));
  ASSERT_TRUE(folder.writeFile("qa.txt", "a"));
  ASSERT_TRUE(folder.writeFile("f*\\in.txt", "in"));
  EXPECT_EQ(fs.attributes(folder.pathOf("q?.txt")).letters(), "A");
  EXPECT_EQ(fs.attributes(folder.pathOf("f*")).letters(), "D");
  // As a pattern this would match both files; as a name it matches no entry, so there are no
  // letters.
  EXPECT_EQ(fs.attributes(folder.pathOf("q*.txt")).letters(), "");
  const std::optional<DirectoryRow> row = fs.entryRow(folder.pathOf("q?.txt"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name, "q?.txt");
  // The 8 bytes of "question", not the single byte of qa.txt.
  EXPECT_EQ(row->size, 8u);
  EXPECT_EQ(fs.entryRow(folder.pathOf("f*\\"))->attributes.letters(), "D");
  EXPECT_FALSE(fs.entryRow(folder.pathOf("q*.txt")));
  EXPECT_EQ(fs.lastError(), static_cast<std::uint32_t>(ENOENT));
  // The last step of a listing path is the mask, so here the question mark does stand for any
  // character, itself included.
  EXPECT_EQ(NamesOf(fs.listDirectory(folder.pathOf("q?.txt"), std::nullopt)),
            (std::vector<std::string>{"q?.txt", "qa.txt"}));
  // Just the last step is a mask. The asterisk in the folder's name is taken literally, and the
  // empty mask after the backslash lists everything in it.
  EXPECT_EQ(NamesOf(fs.listDirectory(folder.pathOf("f*\\"), std::nullopt)),
            (std::vector<std::string>{"in.txt"}));
}

// A link carries "L" beside the letter of what it leads to: "DL" for a folder, "AL" for a file. A
// dangling link leads to nothing and counts as a file. Code that walks a tree can thus tell a link
// from a real folder and not run round a loop.
TEST_F(PosixFileSystemTest, SymbolicLinksAreNeverPlainFolders) {
  ASSERT_TRUE(folder.writeFile("real\\inside.txt", "i"));
  ASSERT_TRUE(folder.writeFile("real.txt", "r"));
  ASSERT_TRUE(folder.makeSymlink("to-folder", "real"));
  ASSERT_TRUE(folder.makeSymlink("to-file", "real.txt"));
  ASSERT_TRUE(folder.makeSymlink("dangling", "missing"));
  ASSERT_TRUE(folder.makeSymlink("loop", ""));  // leads back to the folder itself
  EXPECT_EQ(fs.attributes(folder.pathOf("to-folder")).letters(), "DL");
  EXPECT_EQ(fs.attributes(folder.pathOf("to-folder\\")).letters(), "DL") << "not followed";
  EXPECT_EQ(fs.attributes(folder.pathOf("loop")).letters(), "DL");
  EXPECT_EQ(fs.attributes(folder.pathOf("to-file")).letters(), "AL");
  EXPECT_EQ(fs.attributes(folder.pathOf("dangling")).letters(), "AL");

  const std::vector<DirectoryRow> all = fs.listDirectory(folder.path(), "D");
  EXPECT_EQ(RowNamed(all, "to-folder")->attributes.letters(), "DL");
  EXPECT_EQ(RowNamed(all, "loop")->attributes.letters(), "DL");
  EXPECT_EQ(RowNamed(all, "to-file")->attributes.letters(), "AL");
  EXPECT_EQ(RowNamed(all, "dangling")->attributes.letters(), "AL");
  // Without the selection, links to folders count as folders and stay out.
  EXPECT_EQ(NamesOf(fs.listDirectory(folder.path(), std::nullopt)),
            (std::vector<std::string>{"dangling", "real.txt", "to-file"}));

  // This question does follow the link: it is answered with yes only when a file is found at the
  // end, so a link to a folder and a dangling link both give no.
  EXPECT_TRUE(fs.fileExists(folder.pathOf("to-file")));
  EXPECT_FALSE(fs.fileExists(folder.pathOf("to-folder")));
  EXPECT_FALSE(fs.fileExists(folder.pathOf("dangling")));
}

TEST_F(PosixFileSystemTest, RemovingLinksLeavesWhatTheyLeadTo) {
  ASSERT_TRUE(folder.writeFile("real\\inside.txt", "i"));
  ASSERT_TRUE(folder.writeFile("real.txt", "r"));
  ASSERT_TRUE(folder.makeSymlink("to-folder", "real"));
  ASSERT_TRUE(folder.makeSymlink("to-folder-2", "real"));
  ASSERT_TRUE(folder.makeSymlink("to-file", "real.txt"));
  ASSERT_TRUE(folder.makeSymlink("dangling", "missing"));

  EXPECT_FALSE(fs.removeDirectory(folder.pathOf("to-file"))) << "a link to a file is no folder";
  EXPECT_EQ(fs.lastError(), static_cast<std::uint32_t>(ENOTDIR));
  EXPECT_TRUE(fs.removeDirectory(folder.pathOf("to-folder")));
  // A separator at the end normally makes a POSIX lookup go through the link to the folder. The
  // link must go all the same, and the real folder stay.
  EXPECT_TRUE(fs.removeDirectory(folder.pathOf("to-folder-2\\")));
  EXPECT_TRUE(fs.deleteFile(folder.pathOf("to-file")));
  EXPECT_TRUE(fs.deleteFile(folder.pathOf("dangling")));
  // Folders appear with a backslash at the end. The full tree is compared, so a link left behind
  // would fail the test as surely as a lost file.
  EXPECT_EQ(folder.listTree(),
            (std::vector<std::string>{"real.txt", "real\\", "real\\inside.txt"}));
  EXPECT_EQ(folder.readFile("real.txt"), "r");
  EXPECT_EQ(folder.readFile("real\\inside.txt"), "i");
}

TEST_F(PosixFileSystemTest, ComparesWriteTimesToTheNanosecond) {
  ASSERT_TRUE(folder.writeFile("a.txt", "a"));
  ASSERT_TRUE(folder.writeFile("b.txt", "b"));
  // Both times lie in the same second and one nanosecond apart. Any coarser unit would call them
  // equal: in steps of 100 nanoseconds, 100 and 101 both come to 1.
  ASSERT_TRUE(setTime("a.txt", 1'000'000'000, 100));
  ASSERT_TRUE(setTime("b.txt", 1'000'000'000, 101));
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("a.txt"), folder.pathOf("b.txt")), -1);
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("b.txt"), folder.pathOf("a.txt")), 1);
  ASSERT_TRUE(setTime("b.txt", 1'000'000'000, 100));
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("a.txt"), folder.pathOf("b.txt")), 0);
}

TEST_F(PosixFileSystemTest, ComparisonFollowsLinksToTheirFiles) {
  ASSERT_TRUE(folder.writeFile("real.txt", "r"));
  ASSERT_TRUE(folder.writeFile("copy.txt", "r"));
  ASSERT_TRUE(folder.makeSymlink("link", "real.txt"));
  // The link keeps the time at which it was made, just now. The result 0 can therefore come only
  // from comparing real.txt, which has the same stamp as the copy.
  ASSERT_TRUE(setTime("real.txt", 1'000'000'000, 5));
  ASSERT_TRUE(setTime("copy.txt", 1'000'000'000, 5));
  EXPECT_EQ(fs.compareWriteTimes(folder.pathOf("link"), folder.pathOf("copy.txt")), 0);
}

// A listing's writeStamp has to sort files just as compareWriteTimes does, so that a caller can
// compare rows without asking for each pair of paths again.
TEST_F(PosixFileSystemTest, ListedStampsOrderAsTheTimeComparison) {
  ASSERT_TRUE(folder.writeFile("a.txt", "a"));
  ASSERT_TRUE(folder.writeFile("b.txt", "b"));
  ASSERT_TRUE(folder.writeFile("same-as-a.txt", "s"));
  ASSERT_TRUE(folder.writeFile("old.txt", "o"));
  ASSERT_TRUE(folder.makeSymlink("link", "b.txt"));
  ASSERT_TRUE(folder.makeSymlink("dangling", "missing"));
  ASSERT_TRUE(folder.makeFolder("sub"));
  ASSERT_TRUE(setTime("a.txt", 1'000'000'000, 100));
  ASSERT_TRUE(setTime("b.txt", 1'000'000'000, 101));
  ASSERT_TRUE(setTime("same-as-a.txt", 1'000'000'000, 100));
  ASSERT_TRUE(setTime("old.txt", -5, 999'999'999));  // before 1970
  // Far later than b.txt, so a stamp taken from the link itself would be 2'000'000'000'000'000'000
  // and differ at once.
  ASSERT_TRUE(setTime("link", 2'000'000'000, 0));    // the link's own time

  const std::vector<DirectoryRow> rows = fs.listDirectory(folder.path(), "D");
  const auto stamp = [&](const std::string& name) { return RowNamed(rows, name)->writeStamp; };
  EXPECT_EQ(stamp("a.txt"), 1'000'000'000'000'000'100);
  // Nanoseconds since 1970, negative before it: -5 seconds are -5'000'000'000, and adding
  // 999'999'999 gives -4'000'000'001.
  EXPECT_EQ(stamp("old.txt"), -4'000'000'001);
  EXPECT_EQ(stamp("link"), stamp("b.txt")) << "a link is compared by what it leads to";
  EXPECT_EQ(stamp("dangling"), std::nullopt) << "a dangling link has no time to compare";
  // The dangling link is left out, since it has no stamp to dereference in the loops.
  const char* const files[] = {"a.txt", "b.txt", "same-as-a.txt", "old.txt", "link"};
  for (const char* first : files) {
    for (const char* second : files) {
      // Yields -1, 0 or 1 as compareWriteTimes does. For a.txt against b.txt the first comparison
      // is 0 and the second 1, which gives -1. All 25 pairs are tried, each file against itself
      // too.
      const int listed = (*stamp(first) > *stamp(second)) - (*stamp(first) < *stamp(second));
      EXPECT_EQ(listed, fs.compareWriteTimes(folder.pathOf(first), folder.pathOf(second)))
          << first << " against " << second;
    }
  }
  EXPECT_EQ(fs.listDirectory(folder.pathOf("a.txt"), std::nullopt).at(0).writeStamp, stamp("a.txt"))
      << "a listing of one name carries the stamp too";
}

/// Whether the first page of a file is in memory, asked of the kernel
/// through a mapping.
std::optional<bool> FirstPageResident(const std::string& nativePath) {
  const int file = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  const long page = ::sysconf(_SC_PAGESIZE);
  // The mapping stays valid after the descriptor is closed. Its bytes are never touched here,
  // because reading one would itself bring the page into memory and spoil the answer.
  void* mapped = ::mmap(nullptr, static_cast<std::size_t>(page), PROT_READ, MAP_SHARED, file, 0);
  ::close(file);
  if (mapped == MAP_FAILED) return std::nullopt;
  // mincore fills one byte for each page, and one page is mapped, so a single byte is enough. Only
  // its lowest bit has a defined meaning.
  unsigned char resident = 0;
  const bool known = ::mincore(mapped, static_cast<std::size_t>(page), &resident) == 0;
  ::munmap(mapped, static_cast<std::size_t>(page));
  // "Cannot tell" stays apart from "not in memory"; the callers compare with an optional holding a
  // value, so nullopt matches neither answer.
  if (!known) return std::nullopt;
  return (resident & 1) != 0;
}

TEST_F(PosixFileSystemTest, ReadingAheadSaysWhetherTheFileHadToComeFromTheDisk) {
  ASSERT_TRUE(folder.writeFile("data.bin", std::string(64 * 1024, 'x')));
  ASSERT_TRUE(folder.writeFile("empty.txt", ""));
  ASSERT_TRUE(folder.makeFolder("sub"));
  // In memory right after it was written: nothing to read.
  EXPECT_FALSE(fs.readAhead(folder.pathOf("data.bin")));
  // Nothing to read of what is missing, empty or no file; a hint leaves the
  // last error as it was.
  ASSERT_FALSE(fs.fileExists(folder.pathOf("missing.txt")));
  // The failed question just before settles what the last error is, so a change made by one of the
  // three hints below would show.
  const std::uint32_t before = fs.lastError();
  EXPECT_FALSE(fs.readAhead(folder.pathOf("missing.txt")));
  EXPECT_FALSE(fs.readAhead(folder.pathOf("empty.txt")));
  EXPECT_FALSE(fs.readAhead(folder.pathOf("sub")));
  EXPECT_EQ(fs.lastError(), before);

  // Written out and dropped from memory, the file is read again. The probe
  // itself has the kernel start reading, and on a fast disk that read can be
  // done before the probe looks again; so a few drops are tried.
  const std::string data = native("data.bin");
  bool readFromDisk = false;
  for (int attempt = 0; attempt < 20 && !readFromDisk; ++attempt) {
    const int file = ::open(data.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    // Pages not yet written out are not dropped by the advice that follows, so the data has to
    // reach the disk first.
    ASSERT_EQ(::fsync(file), 0);
    // posix_fadvise returns its error number instead of setting errno, hence the comparison with
    // 0. A length of 0 means up to the end of the file.
    ASSERT_EQ(::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED), 0);
    ::close(file);
    // Also taken when the probe cannot tell. Without a page known to be gone, a result of false
    // from readAhead would prove nothing.
    if (FirstPageResident(data) != std::optional<bool>(false)) {
      GTEST_SKIP() << "this file system keeps files in memory";
    }
    readFromDisk = fs.readAhead(folder.pathOf("data.bin"));
  }
  EXPECT_TRUE(readFromDisk);
  // The read was started; once it is done the file is in memory.
  for (int wait = 0; wait < 500 && FirstPageResident(data) != std::optional<bool>(true); ++wait) {
    // At most 500 waits of 10 milliseconds, about five seconds. If the time runs out, the check
    // after the loop fails.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(FirstPageResident(data), std::optional<bool>(true));
  EXPECT_FALSE(fs.readAhead(folder.pathOf("data.bin")));
}

TEST_F(PosixFileSystemTest, CopyKeepsNanosecondTimeAndExecutableMode) {
  ASSERT_TRUE(folder.writeFile("tool.sh", "#!/bin/sh\n"));
  ASSERT_EQ(::chmod(native("tool.sh").c_str(), 0755), 0);
  // The time is set after the content is written, since a later write would replace it.
  ASSERT_TRUE(setTime("tool.sh", 1'234'567'890, 987'654'321));
  ASSERT_TRUE(fs.copyFile(folder.pathOf("tool.sh"), folder.pathOf("copy.sh")));
  const struct stat copy = statOf("copy.sh");
  EXPECT_EQ(copy.st_mtim.tv_sec, 1'234'567'890);
  EXPECT_EQ(copy.st_mtim.tv_nsec, 987'654'321);
  EXPECT_NE(copy.st_mode & S_IXUSR, 0u);
}

TEST_F(PosixFileSystemTest, CopyThroughALinkCopiesTheFileItLeadsTo) {
  ASSERT_TRUE(folder.writeFile("real.txt", "content"));
  ASSERT_TRUE(folder.makeSymlink("link", "real.txt"));
  const std::optional<platform::CopiedFile> copied =
      fs.copyFile(folder.pathOf("link"), folder.pathOf("copy.txt"));
  ASSERT_TRUE(copied.has_value());
  EXPECT_EQ(folder.readFile("copy.txt"), "content");
  EXPECT_FALSE(S_ISLNK(statOf("copy.txt").st_mode));
  // "content" has 7 bytes.
  EXPECT_EQ(copied->opened.size, 7u) << "the size of what the link leads to, not its own";
  EXPECT_EQ(copied->read, copied->opened);
  EXPECT_EQ(copied->bytes, 7u);
}

// Opening the target for writing would cut the file to nothing before a byte of it was read. The
// alias shows that comparing the two names is not enough: different paths can lead to one file.
TEST_F(PosixFileSystemTest, CopyOntoItselfFailsInsteadOfEmptyingTheFile) {
  ASSERT_TRUE(folder.writeFile("self.txt", "precious"));
  ASSERT_TRUE(folder.makeSymlink("alias.txt", "self.txt"));
  EXPECT_FALSE(fs.copyFile(folder.pathOf("self.txt"), folder.pathOf("self.txt")));
  EXPECT_FALSE(fs.copyFile(folder.pathOf("self.txt"), folder.pathOf("alias.txt")));
  EXPECT_EQ(fs.lastError(), static_cast<std::uint32_t>(EINVAL));
  EXPECT_EQ(folder.readFile("self.txt"), "precious");
}

TEST_F(PosixFileSystemTest, CopyOntoAnExistingNameReplacesWhatItNames) {
  ASSERT_TRUE(folder.writeFile("source.txt", "new"));
  // Longer than the new content on purpose. Were the old bytes not cut off, the result would read
  // "new and longer".
  ASSERT_TRUE(folder.writeFile("older.txt", "old and longer"));
  ASSERT_TRUE(folder.makeSymlink("dangling", "made-through-link.txt"));
  ASSERT_TRUE(fs.copyFile(folder.pathOf("source.txt"), folder.pathOf("older.txt")));
  // The link leads to a name that does not exist yet, so the copy creates that file and leaves the
  // link in place.
  ASSERT_TRUE(fs.copyFile(folder.pathOf("source.txt"), folder.pathOf("dangling")));
  EXPECT_EQ(folder.readFile("older.txt"), "new");
  EXPECT_TRUE(S_ISLNK(statOf("dangling").st_mode)) << "the link stays";
  EXPECT_EQ(folder.readFile("made-through-link.txt"), "new");
}

/// A pseudo file lists no size yet has content, and a file on another file
/// system cannot be copied within one: both are copied whole all the same.
TEST_F(PosixFileSystemTest, CopyOfAFileWithoutListedSizeOrFromAnotherFileSystemIsWhole) {
  const std::optional<std::string> version = fs.readFile("\\proc\\version");
  ASSERT_TRUE(version && !version->empty());
  // A copy that trusted this size would stop after 0 bytes and still look successful.
  ASSERT_EQ(fs.listDirectory("\\proc\\version", std::nullopt).at(0).size, 0u);
  const std::optional<platform::CopiedFile> copied =
      fs.copyFile("\\proc\\version", folder.pathOf("version.txt"));
  ASSERT_TRUE(copied.has_value());
  EXPECT_EQ(folder.readFile("version.txt"), *version);
  EXPECT_EQ(copied->bytes, version->size()) << "every byte read counts";

  // The process number keeps test runs at the same time from using one name.
  const std::string elsewhere = "\\dev\\shm\\dc-copy-" + std::to_string(::getpid());
  if (!fs.writeFile(elsewhere, "from another file system")) GTEST_SKIP() << "no /dev/shm";
  // A check that does not end the test, so the file outside the temporary folder is deleted even
  // when the copy fails.
  EXPECT_TRUE(fs.copyFile(elsewhere, folder.pathOf("copied.txt")));
  fs.deleteFile(elsewhere);
  EXPECT_EQ(folder.readFile("copied.txt"), "from another file system");
}

TEST_F(PosixFileSystemTest, CopyOfAFolderFails) {
  ASSERT_TRUE(folder.makeFolder("dir"));
  EXPECT_FALSE(fs.copyFile(folder.pathOf("dir"), folder.pathOf("copy")));
  EXPECT_EQ(fs.lastError(), static_cast<std::uint32_t>(EISDIR));
  // The failure must not leave an empty target behind.
  EXPECT_FALSE(folder.exists("copy"));
}

/// A pipe in a tree has no content to copy: copying or reading it fails at
/// once instead of waiting for a writer. (Should that ever wait again,
/// writers come by after a while, and the test fails instead of hanging.)
TEST_F(PosixFileSystemTest, PipesAreNeitherCopiedNorRead) {
  const std::string pipe = folder.pathOf("pipe");
  ASSERT_EQ(::mkfifo(platform::ToNativePath(pipe).c_str(), 0644), 0);
  std::promise<void> finished;
  // The path and the future are moved into the thread. From here to the join the checks are
  // non-fatal ones: leaving the test early would destroy a thread that has not been joined, which
  // ends the process.
  std::thread unblocker([native = platform::ToNativePath(pipe), done = finished.get_future()] {
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
    do {
      // With O_NONBLOCK this open fails at once when nobody is reading. If the test is stuck
      // opening the pipe, it succeeds and releases the reader, and closing the writer then gives
      // that reader the end of the file.
      const int writer = ::open(native.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    } while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
  });
  EXPECT_FALSE(fs.copyFile(pipe, folder.pathOf("copy")));
  EXPECT_EQ(fs.lastError(), static_cast<std::uint32_t>(EOPNOTSUPP));
  EXPECT_FALSE(folder.exists("copy"));
  EXPECT_EQ(fs.readFile(pipe), std::nullopt);
  EXPECT_EQ(fs.lastError(), static_cast<std::uint32_t>(EOPNOTSUPP));
  // Has to come before the join: the thread ends only once the future is ready. In the good case
  // this wakes it from its five-second wait.
  finished.set_value();
  unblocker.join();
}

TEST_F(PosixFileSystemTest, DriveLetterPathsNameNothing) {
  // A folder literally named "C:" in the current folder must not be reached.
  ASSERT_TRUE(folder.writeFile("C:\\x.txt", "x"));
  std::error_code error;
  // The working folder belongs to the whole process, so it is saved and set back before the test
  // ends. The checks between are non-fatal ones, so that the way back is always reached.
  const std::filesystem::path saved = std::filesystem::current_path(error);
  // From inside this folder, "C:\x.txt" with its separators merely turned round would be a
  // relative path to the file just written, and every call below would find it.
  std::filesystem::current_path(platform::ToNativePath(folder.path()), error);
  ASSERT_FALSE(error);
  EXPECT_EQ(fs.attributes("C:\\x.txt").letters(), "");
  EXPECT_EQ(fs.readFile("C:\\x.txt"), std::nullopt);
  EXPECT_EQ(fs.lastError(), static_cast<std::uint32_t>(ENOENT));
  EXPECT_FALSE(fs.deleteFile("C:\\x.txt"));
  EXPECT_TRUE(fs.listDirectory("C:\\*", "D").empty());
  std::filesystem::current_path(saved, error);
  // The file is still there, so the refused deletion did not reach it either.
  EXPECT_EQ(folder.readFile("C:\\x.txt"), "x");
}

TEST_F(PosixFileSystemTest, PlainNamesFollowTheDiskLetterCase) {
  ASSERT_TRUE(folder.writeFile("Readme.txt", "r"));
  EXPECT_EQ(NamesOf(fs.listDirectory(folder.pathOf("Readme.txt"), std::nullopt)),
            (std::vector<std::string>{"Readme.txt"}));
  // Without a wildcard the last step names an entry as the disk spells it. With one, as in the
  // next check, it is a pattern and letter case is ignored.
  EXPECT_TRUE(fs.listDirectory(folder.pathOf("README.TXT"), std::nullopt).empty());
  EXPECT_EQ(NamesOf(fs.listDirectory(folder.pathOf("README.*"), std::nullopt)),
            (std::vector<std::string>{"Readme.txt"}));
}

TEST_F(PosixFileSystemTest, NamesDifferingOnlyInCaseKeepAFixedOrder) {
  for (const char* name : {"b", "B", "a", "A", "_", "ab"}) ASSERT_TRUE(folder.writeFile(name, ""));
  // Names are ordered without regard to case, and a tie puts the capital first: "A" before "a",
  // both before "ab". The underscore comes last, as it does when letters are compared as capitals:
  // its code lies above "Z" but below "a".
  EXPECT_EQ(NamesOf(fs.listDirectory(folder.pathOf("*"), std::nullopt)),
            (std::vector<std::string>{"A", "a", "ab", "B", "b", "_"}));
}

TEST_F(PosixFileSystemTest, DatesBeforeTheEpochAndLeapDays) {
  ASSERT_TRUE(folder.writeFile("old", ""));
  ASSERT_TRUE(folder.writeFile("leap", ""));
  // One second before the epoch. Division that rounds toward zero would give day 0, 1970-01-01; it
  // has to round down, to day -1 with 86399 seconds left, which is 23:59:59.
  ASSERT_TRUE(setTime("old", -1, 0));
  ASSERT_TRUE(setTime("leap", 951'782'400 + 86399, 0));  // 2000-02-29 23:59:59
  const std::vector<DirectoryRow> rows = fs.listDirectory(folder.pathOf("*"), std::nullopt);
  EXPECT_EQ(RowNamed(rows, "old")->writeDate, "1969-12-31");
  EXPECT_EQ(RowNamed(rows, "old")->writeTime, "23:59:59");
  EXPECT_EQ(RowNamed(rows, "leap")->writeDate, "2000-02-29");
  EXPECT_EQ(RowNamed(rows, "leap")->writeTime, "23:59:59");
}

TEST_F(PosixFileSystemTest, ErrorTextsAreTheSystemTexts) {
  EXPECT_EQ(fs.errorText(ENOENT), "No such file or directory");
  // An unknown number still gets some text, so a message never ends in nothing.
  EXPECT_FALSE(fs.errorText(99999).empty());
}

/// A confined folder with the subfolder sub, and an outside folder whose
/// files another program wants written or deleted: it replaces sub by a link
/// to the outside folder, once with openat2 and once one step at a time.
class ConfinedFolderTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Chosen before the folder is confined, so that the whole test uses one way of looking up.
    // TearDown sets it back, as the choice would otherwise carry over to tests that run later in
    // the process.
    platform::posix::LookUpStepwise(GetParam());
    ASSERT_TRUE(folder.valid());
    ASSERT_TRUE(folder.writeFile("in\\sub\\a.txt", "ours"));
    ASSERT_TRUE(folder.writeFile("in\\source.txt", "source"));
    ASSERT_TRUE(folder.writeFile("in\\cached\\c.txt", "ours"));
    ASSERT_TRUE(folder.writeFile("outside\\a.txt", "theirs"));
    ASSERT_TRUE(folder.writeFile("outside\\c.txt", "theirs"));
    ASSERT_TRUE(folder.makeSymlink("in\\file-link.txt", folder.pathOf("outside\\a.txt")));
    // Counted before confining, so that each descriptor the confinement holds shows up as a
    // difference.
    openBefore = OpenDescriptors();
    confined = fs.confine(folder.pathOf("in\\"));
    ASSERT_TRUE(confined);
  }
  void TearDown() override { platform::posix::LookUpStepwise(false); }

  /// Replaces the folder `name` of in\ by a link to the outside folder.
  void swapForLink(const std::string& name) {
    // The folder is renamed, not deleted, so a descriptor opened earlier still leads to a living
    // folder, now called name.old.
    ASSERT_EQ(::rename(native("in\\" + name).c_str(), native("in\\" + name + ".old").c_str()), 0);
    ASSERT_TRUE(folder.makeSymlink("in\\" + name, folder.pathOf("outside")));
  }
  std::string native(const std::string& name) const {
    return platform::ToNativePath(folder.pathOf(name));
  }
  std::string in(const std::string& name) const { return folder.pathOf("in\\" + name); }
  // Each file is listed with its content, as in "outside\a.txt=theirs", so comparing two results
  // shows a file overwritten as well as one added or removed. Folders are listed by name alone.
  std::vector<std::string> outsideTree() const {
    std::vector<std::string> entries;
    for (const std::string& entry : folder.listTree()) {
      // A search from the end limited to position 0: true just for entries that begin with the
      // prefix.
      if (entry.rfind("outside\\", 0) != 0) continue;
      entries.push_back(entry.back() == '\\' ? entry
                                             : entry + "=" + folder.readFile(entry).value_or(""));
    }
    return entries;
  }

  static std::size_t OpenDescriptors() {
    std::error_code error;
    // The iterator holds a descriptor of its own while it counts. It is in every count alike, so
    // differences between two counts are not affected.
    const std::filesystem::directory_iterator fds("/proc/self/fd", error);
    return error ? 0 : static_cast<std::size_t>(std::distance(fds, {}));
  }

  TempFolder folder;
  platform::FileSystem& fs = platform::NativeFileSystem();
  // Declared after folder, so it is destroyed first: the confinement is gone before the temporary
  // tree is removed.
  platform::Confinement confined;
  std::size_t openBefore = 0;
};

/// A host stays loaded between runs: once the confinement goes, the thread
/// that let it go holds no folder of it open (its disk could not be
/// unmounted otherwise).
TEST_P(ConfinedFolderTest, NoFolderStaysOpenOnceTheConfinementGoes) {
  ASSERT_TRUE(fs.writeNewFile(in("sub\\deeper.txt"), "x"));
  ASSERT_TRUE(fs.moveFileReplacing(in("sub\\deeper.txt"), in("cached\\moved.txt")));
  // Shows that the calls above did leave folders open; without it, the equality below could hold
  // without anything having been closed.
  ASSERT_GT(OpenDescriptors(), openBefore);
  confined.reset();
  EXPECT_EQ(OpenDescriptors(), openBefore);
}

TEST_P(ConfinedFolderTest, AFolderReplacedByALinkIsNeitherEnteredNorWrittenThrough) {
  const std::vector<std::string> before = outsideTree();
  // Looked up once before the swap, so that a thread holds its descriptor.
  ASSERT_EQ(fs.attributes(in("cached\\c.txt")).letters(), "A");
  swapForLink("sub");
  swapForLink("cached");

  platform::ListingGaps gaps;
  EXPECT_TRUE(fs.listDirectory(in("sub\\*"), std::string("D"), gaps).empty());
  // A link met in the middle of a path is reported as a gap, so a caller does not take the empty
  // listing for an empty folder.
  EXPECT_EQ(gaps.error, static_cast<std::uint32_t>(ELOOP));
  EXPECT_TRUE(fs.listDirectory(in("sub\\a.txt"), std::nullopt).empty());
  EXPECT_EQ(fs.attributes(in("sub\\a.txt")).letters(), "");
  EXPECT_FALSE(fs.fileExists(in("sub\\a.txt")));
  // The outside folder has an a.txt as well, so following the link would succeed and show here.
  // The calls after it try each way of reading, writing, creating, moving and flushing through the
  // same link.
  EXPECT_FALSE(fs.readFile(in("sub\\a.txt")));
  EXPECT_FALSE(fs.copyFile(in("sub\\a.txt"), in("copy.txt")));
  EXPECT_FALSE(fs.deleteFile(in("sub\\a.txt")));
  EXPECT_FALSE(fs.writeFile(in("sub\\a.txt"), "x"));
  EXPECT_FALSE(fs.writeNewFile(in("sub\\new.txt"), "x"));
  EXPECT_FALSE(fs.copyFile(in("source.txt"), in("sub\\a.txt")));
  EXPECT_FALSE(fs.copyToNewFile(in("source.txt"), in("sub\\new.txt")));
  EXPECT_FALSE(fs.createDirectory(in("sub\\made")));
  // Made outside the swapped folder, so that the move below can fail only because of its target.
  ASSERT_TRUE(fs.writeNewFile(in("moved.txt"), "x"));
  EXPECT_FALSE(fs.moveFileReplacing(in("moved.txt"), in("sub\\a.txt")));
  EXPECT_FALSE(fs.copyWriteTime(in("source.txt"), in("sub\\a.txt")));
  EXPECT_FALSE(fs.flushFolder(in("sub\\")));
  EXPECT_FALSE(fs.flushFile(in("sub\\a.txt")));
  // The descriptor kept from before the swap leads to the folder itself,
  // wherever it went, never to the outside folder.
  EXPECT_TRUE(fs.deleteFile(in("cached\\c.txt")));
  // The file went from the renamed folder, while the c.txt outside, which the path now seems to
  // name, stays.
  EXPECT_FALSE(folder.exists("in\\cached.old\\c.txt"));
  EXPECT_EQ(outsideTree(), before);

  // A link that is the last step is a link: read through, told by its "L",
  // removed itself.
  EXPECT_EQ(fs.readFile(in("file-link.txt")), "theirs");
  EXPECT_EQ(fs.attributes(in("sub")).letters(), "DL");
  EXPECT_TRUE(fs.removeDirectory(in("sub\\")));
  EXPECT_EQ(outsideTree(), before);

  // Once the confinement is gone, paths are looked up as any others.
  confined.reset();
  // The first swap renamed sub to sub.old. This moves that to sub.old.old and puts a link in its
  // place, so the read below has to pass through a link, and now may.
  swapForLink("sub.old");
  EXPECT_EQ(fs.readFile(in("sub.old\\a.txt")), "theirs");
}

// A descriptor kept for the first folder would lead to one that has been removed, where no file
// can be created. The second write shows that the lookup notices and opens the new folder.
TEST_P(ConfinedFolderTest, AFolderRemovedAndMadeAgainIsTheNewOne) {
  ASSERT_TRUE(fs.createDirectory(in("again")));
  ASSERT_TRUE(fs.writeNewFile(in("again\\first.txt"), "1"));
  ASSERT_TRUE(fs.deleteFile(in("again\\first.txt")));
  ASSERT_TRUE(fs.removeDirectory(in("again\\")));
  ASSERT_TRUE(fs.createDirectory(in("again")));
  EXPECT_TRUE(fs.writeNewFile(in("again\\second.txt"), "2"));
  EXPECT_EQ(folder.readFile("in\\again\\second.txt"), "2");
  EXPECT_FALSE(fs.writeNewFile(in("again\\second.txt"), "3")) << "made new only";
  EXPECT_EQ(fs.lastError(), platform::FileExistsError());
}

/// Folders confined one inside another: the innermost holds, even when it
/// is a link itself (as the user's .deploy may be); steps that climb out
/// with ".." are read as text.
TEST_P(ConfinedFolderTest, TheInnermostConfinedFolderHolds) {
  ASSERT_TRUE(folder.makeSymlink("in\\linked", folder.pathOf("outside")));
  // Under the outer confinement alone, linked is a link on the way and is refused. Once it is
  // confined itself, the same path works.
  EXPECT_FALSE(fs.readFile(in("linked\\a.txt")));
  const platform::Confinement inner = fs.confine(in("linked\\"));
  ASSERT_TRUE(inner);
  EXPECT_EQ(fs.readFile(in("linked\\a.txt")), "theirs");
  // The step and the one before it cancel out as text, leaving in\source.txt, so sub is not opened
  // for it.
  EXPECT_EQ(fs.readFile(in("sub\\..\\source.txt")), "source");
  // Reduced to outside\c.txt, which lies in neither confined folder and so is read as an ordinary
  // path.
  EXPECT_EQ(fs.readFile(in("sub\\..\\..\\outside\\c.txt")), "theirs");
  // Two paths with such steps in one call.
  ASSERT_TRUE(fs.writeNewFile(in("sub\\.\\from.txt"), "moved"));
  // Both paths need rewriting in one call, so the second must not overwrite the rewritten form of
  // the first.
  EXPECT_TRUE(fs.moveFileReplacing(in("cached\\..\\sub\\from.txt"), in("sub\\..\\to.txt")));
  EXPECT_EQ(folder.readFile("in\\to.txt"), "moved");
}

/// A confined folder reached through a link (a target's base folder that is
/// a link) is listed itself, as the folders below it are, whatever selection
/// and mask the listing takes.
TEST_P(ConfinedFolderTest, AConfinedLinkedFolderIsListedItself) {
  ASSERT_TRUE(folder.makeSymlink("in\\linked", folder.pathOf("outside")));
  ASSERT_TRUE(folder.writeFile("outside\\deeper\\d.txt", "deep"));
  // Not yet confined itself, the link is not entered and nothing is listed.
  EXPECT_TRUE(fs.listDirectory(in("linked\\*"), std::nullopt).empty());
  const platform::Confinement inner = fs.confine(in("linked\\"));
  ASSERT_TRUE(inner);
  // Drops "." and "..", which the selection "D" adds, so one form of expected list serves cases
  // with and without it.
  const auto names = [](const std::vector<platform::DirectoryRow>& rows) {
    std::vector<std::string> listed;
    for (const platform::DirectoryRow& row : rows) {
      if (row.name != "." && row.name != "..") listed.push_back(row.name);
    }
    return listed;
  };
  struct Case {
    std::string mask;
    std::optional<std::string> selection;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {in("linked\\*"), std::nullopt, {"a.txt", "c.txt"}},
      {in("linked\\*"), "D", {"a.txt", "c.txt", "deeper"}},
      {in("linked\\*.txt"), std::nullopt, {"a.txt", "c.txt"}},
      {in("linked\\deeper\\*"), std::nullopt, {"d.txt"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(fs.listDirectory(c.mask, c.selection)), c.expected) << c.mask;
  }
  // Still a link to whoever asks what it is.
  EXPECT_TRUE(fs.attributes(in("linked")).isLink());
}

// Runs each test twice, with false for openat2 and true for the stepwise lookup, so both ways have
// to meet the same expectations. The names have to agree with what SetUp does with the value.
INSTANTIATE_TEST_SUITE_P(Lookups, ConfinedFolderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Stepwise" : "Openat2";
                         });

}  // namespace
