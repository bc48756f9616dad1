/*
 * Runs the copy, write, read and folder helpers on real files in a temporary folder, through a
 * file system that records calls and fails the chosen ones. A test sets a fault or a hook, calls a
 * helper, then checks the result, the recorded calls and the whole file tree, so that a temporary
 * file left behind shows as well. The durable fixture puts a flushing layer between helper and
 * recorder to check the order of flushes and moves. The thread's last freed temporary name
 * outlives a call, so the order of replacements within a test matters.
 */
#include "util/file_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/durable_file_system.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "platform/testing/temp_folder.h"

namespace {

using platform::testing::FaultInjectingFileSystem;
using platform::testing::FaultMode;
using platform::testing::FileCall;
using platform::testing::FileOperation;
using platform::testing::TempFolder;
using namespace std::chrono_literals;

constexpr std::uint32_t kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND and ENOENT alike
constexpr std::uint32_t kDiskFull = 112;

// The length is given because the text holds a zero byte: 11 letters and spaces, CR, LF, the zero
// and 14 more make 28. Without it the string would end after 13 characters, and a helper that cut
// or converted the content could go unnoticed.
const std::string kOldContent("old content\r\n\0 of the target", 28);

/// A folder with a source file and an existing target in out\, seen through
/// a fault-injecting file system that stands in for the current one.
class FileHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.valid());
    ASSERT_TRUE(folder.writeFile("source.bin", "new content of the source"));
    ASSERT_TRUE(folder.writeFile("out\\target.bin", kOldContent));
    // Moves the source's time away from that of a file written now, so the comparison of times
    // after a copy passes only when the copy took the source's time over.
    ASSERT_TRUE(folder.setWriteTime("source.bin", -3600s));
  }

  std::string source() const { return folder.pathOf("source.bin"); }
  std::string target() const { return folder.pathOf("out\\target.bin"); }
  /// The state every failure must leave: the old target, nothing else.
  void ExpectOldTargetAlone() const {
    EXPECT_EQ(folder.readFile("out\\target.bin"), kOldContent);
    // The exact listing catches a temporary file left in out\, which the content check would miss.
    EXPECT_EQ(folder.listTree(),
              (std::vector<std::string>{"out\\", "out\\target.bin", "source.bin"}));
  }

  TempFolder folder;
  FaultInjectingFileSystem faults{platform::NativeFileSystem()};
};

TEST_F(FileHelpersTest, CopyReplacesTheTargetKeepingTheSourceTime) {
  EXPECT_EQ(deploycore::CopyFileReplacing(faults, source(), target()).error, 0u);
  EXPECT_EQ(folder.readFile("out\\target.bin"), "new content of the source");
  EXPECT_EQ(faults.compareWriteTimes(source(), target()), 0);
  EXPECT_EQ(folder.listTree(),
            (std::vector<std::string>{"out\\", "out\\target.bin", "source.bin"}));
  // The same call with no target there yet: the move has nothing to replace and must succeed all
  // the same.
  EXPECT_EQ(deploycore::CopyFileReplacing(faults, source(), folder.pathOf("out\\fresh.bin")).error,
            0u);
  EXPECT_EQ(folder.readFile("out\\fresh.bin"), "new content of the source");
}

TEST_F(FileHelpersTest, CopyGoesThroughAShortTemporaryFileBesideTheTarget) {
  ASSERT_EQ(deploycore::CopyFileReplacing(faults, source(), target()).error, 0u);
  ASSERT_EQ(faults.countOf(FileOperation::CopyFile), 1u);
  ASSERT_EQ(faults.countOf(FileOperation::MoveFileReplacing), 1u);
  // The move has to be the last call of a successful copy: nothing is left to delete or to set
  // once the target is in place.
  const platform::testing::FileCall move = faults.calls().back();
  ASSERT_EQ(move.operation, FileOperation::MoveFileReplacing);
  EXPECT_EQ(move.secondPath, target());
  const std::string temporary = move.path;
  EXPECT_EQ(faults.pathsOf(FileOperation::CopyFile), (std::vector<std::string>{source()}));
  for (const platform::testing::FileCall& call : faults.calls()) {
    if (call.operation == FileOperation::CopyFile) {
      EXPECT_EQ(call.secondPath, temporary);
    }
  }
  const std::string folderPart = folder.pathOf("out\\");
  ASSERT_EQ(temporary.substr(0, folderPart.size()), folderPart);
  const std::string name = temporary.substr(folderPart.size());
  // The longest form of the name is "~dc", 8 hex digits and ".tmp": 3 + 8 + 4 = 15 characters.
  EXPECT_LE(name.size(), 15u) << name;
  // No separator in the rest means that the file lies in the target's own folder, not in one below
  // it.
  EXPECT_EQ(name.find('\\'), std::string::npos) << name;
}

/// The temporary file the last copy was made in.
std::string LastCopyTarget(const FaultInjectingFileSystem& faults) {
  // A copy is recorded with its source as the first path, so the temporary name has to come from
  // secondPath. The loop runs on to the last copy; the result is empty when there was none.
  std::string temporary;
  for (const FileCall& call : faults.calls()) {
    if (call.operation == FileOperation::CopyFile) temporary = call.secondPath;
  }
  return temporary;
}

TEST_F(FileHelpersTest, ReplacementsInOneFolderTakeTheFreedTemporaryNameAgain) {
  ASSERT_TRUE(folder.writeFile("other\\x.bin", "x"));
  std::uint32_t error = 0;
  ASSERT_EQ(deploycore::CopyFileReplacing(faults, source(), folder.pathOf("out\\a.bin")).error, 0u);
  const std::string freed = faults.pathsOf(FileOperation::MoveFileReplacing).back();
  ASSERT_EQ(deploycore::CopyFileReplacing(faults, source(), folder.pathOf("out\\b.bin")).error, 0u);
  EXPECT_EQ(LastCopyTarget(faults), freed) << "the freed name serves again";
  ASSERT_TRUE(deploycore::WriteWholeFile(faults, folder.pathOf("out\\c.txt"), "c", error));
  EXPECT_EQ(faults.pathsOf(FileOperation::WriteFile).back(), freed);
  ASSERT_EQ(deploycore::CopyFileReplacing(faults, source(), folder.pathOf("other\\b.bin")).error,
            0u);
  EXPECT_EQ(LastCopyTarget(faults).rfind(folder.pathOf("other\\"), 0), 0u)
      << "another folder takes a name of its own";
  // Whether a name is taken shows when the file is created, as that call refuses an existing one;
  // asking beforehand would cost a call per file and could be out of date by then.
  EXPECT_EQ(faults.countOf(FileOperation::Attributes), 0u) << "no name is probed";

  EXPECT_EQ(folder.readFile("out\\a.bin"), "new content of the source");
  EXPECT_EQ(folder.readFile("out\\b.bin"), "new content of the source");
  EXPECT_EQ(folder.readFile("out\\c.txt"), "c");
  EXPECT_EQ(folder.listTree(), (std::vector<std::string>{
                                   "other\\", "other\\b.bin", "other\\x.bin", "out\\", "out\\a.bin",
                                   "out\\b.bin", "out\\c.txt", "out\\target.bin", "source.bin"}));
}

TEST_F(FileHelpersTest, AFreedTemporaryNameIsNeverTheTargetOrOnAnotherFileSystem) {
  ASSERT_EQ(deploycore::CopyFileReplacing(faults, source(), target()).error, 0u);
  const std::string freed = faults.pathsOf(FileOperation::MoveFileReplacing).back();
  // A target named like the freed temporary file is not written through itself.
  ASSERT_EQ(deploycore::CopyFileReplacing(faults, source(), freed).error, 0u);
  // CanReuse turned the freed name down because it equals the target's, so a fresh one was drawn.
  // Otherwise the file would have been written at the target itself and moved onto itself.
  EXPECT_NE(faults.pathsOf(FileOperation::MoveFileReplacing).back(), freed);
  EXPECT_EQ(faults.calls().back().secondPath, freed);

  // Another file system (a dry run, say) knows nothing of what this one freed.
  const std::string again = faults.pathsOf(FileOperation::MoveFileReplacing).back();
  // Same folder and same disk beneath, but another object: CanReuse compares the addresses of the
  // file systems, so the name left by the copy before does not serve here.
  FaultInjectingFileSystem other{platform::NativeFileSystem()};
  ASSERT_EQ(deploycore::CopyFileReplacing(other, source(), target()).error, 0u);
  EXPECT_NE(other.pathsOf(FileOperation::MoveFileReplacing).back(), again);
}

TEST_F(FileHelpersTest, AFailedReplacementFreesNoName) {
  faults.failOn(FileOperation::MoveFileReplacing, target(), 5);
  ASSERT_EQ(deploycore::CopyFileReplacing(faults, source(), target()).error, 5u);
  // The refused move is recorded too, which gives the name that the failed copy used.
  const std::string failed = faults.pathsOf(FileOperation::MoveFileReplacing).back();
  ASSERT_EQ(deploycore::CopyFileReplacing(faults, source(), folder.pathOf("out\\next.bin")).error,
            0u);
  // A name is given back to the thread only after a successful move, and the failed copy had
  // already cleared what was kept before it. The next copy therefore draws a fresh name.
  EXPECT_NE(LastCopyTarget(faults), failed);
}

/// Another program puts a link to a file of its own at the temporary name a
/// copy or a write is about to take (a fresh one, or one a thread freed and
/// takes again): the file it leads to is never written, the target becomes a
/// file (not the link), under another temporary name.
TEST_F(FileHelpersTest, ALinkPlantedAtTheTemporaryNameIsNeitherWrittenThroughNorMovedIntoPlace) {
  ASSERT_TRUE(folder.writeFile("outside.txt", "theirs"));
  // Links can not be made everywhere, on Windows for want of a privilege for instance; the first
  // one made here finds that out before any step depends on it.
  if (!folder.makeSymlink("probe", "outside.txt")) GTEST_SKIP() << "no links here";
  const std::string inFolder = folder.pathOf("");
  // The hook receives the full path, while makeSymlink takes the link's name relative to the test
  // folder, hence the cut prefix.
  const auto plant = [&](const std::string& temporary) {
    ASSERT_TRUE(
        folder.makeSymlink(temporary.substr(inFolder.size()), folder.pathOf("outside.txt")));
  };
  const auto inOut = [&](const std::string& path) {
    return path.rfind(folder.pathOf("out\\~"), 0) == 0;
  };
  std::uint32_t error = 0;
  struct Step {
    const char* label;
    std::function<bool()> replace;
    FileOperation operation;
    const char* name;
    std::string content;
  };
  // The order counts. The first copy meets a link at its fresh name, goes on to another and frees
  // that one; the second copy starts with the freed name, finds a link there and again ends on a
  // fresh one, which the write then starts with.
  const std::vector<Step> steps = {
      {"a fresh name for a copy",
       [&] { return deploycore::CopyFileReplacing(faults, source(), target()).copied(); },
       FileOperation::CopyFile, "out\\target.bin", "new content of the source"},
      {"the freed name for a copy",
       [&] {
         return deploycore::CopyFileReplacing(faults, source(), folder.pathOf("out\\b.bin"))
             .copied();
       },
       FileOperation::CopyFile, "out\\b.bin", "new content of the source"},
      {"the freed name for a write",
       [&] {
         return deploycore::WriteWholeFile(faults, folder.pathOf("out\\c.txt"), "merged", error);
       },
       FileOperation::WriteFile, "out\\c.txt", "merged"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    faults.beforeCall(step.operation, inOut, plant);
    ASSERT_TRUE(step.replace());
    // No fault was injected, so the refusal that sent the helper to its next name came from the
    // disk finding the link there.
    EXPECT_EQ(faults.faultCount(), 0u);
    EXPECT_EQ(folder.readFile("outside.txt"), "theirs");
    EXPECT_EQ(folder.readFile(step.name), step.content);
    // Reading follows a link, so the content alone does not show what stands at the name; the
    // attributes must be those of a plain file.
    EXPECT_EQ(platform::NativeFileSystem().attributes(folder.pathOf(step.name)).letters(), "A");
  }
}

TEST_F(FileHelpersTest, CopyFailingHalfwayLeavesTheOldTarget) {
  // The temporary name is not known beforehand, so the fault is tied to its folder. Discard takes
  // the error code before it deletes the partial file, since the deletion could replace the code;
  // disk full must come out.
  faults.failOnPathContaining(FileOperation::CopyFile, folder.pathOf("out\\"), kDiskFull,
                              FaultMode::Halfway);
  EXPECT_EQ(deploycore::CopyFileReplacing(faults, source(), target()).error, kDiskFull);
  ExpectOldTargetAlone();
}

TEST_F(FileHelpersTest, CopyWhoseMoveFailsLeavesTheOldTarget) {
  // Here the temporary file is complete when the step fails, so the deletion after a refused move
  // is what the listing checks.
  faults.failOn(FileOperation::MoveFileReplacing, target(), 5);
  EXPECT_EQ(deploycore::CopyFileReplacing(faults, source(), target()).error, 5u);
  ExpectOldTargetAlone();
}

TEST_F(FileHelpersTest, CopyFailuresGiveTheSystemCode) {
  // A missing source is not a taken name: MakeTemporary goes on to another name only for
  // FileExistsError() and gives back any other code after the first try.
  EXPECT_EQ(deploycore::CopyFileReplacing(faults, folder.pathOf("missing.bin"), target()).error,
            kFileNotFound);
  ExpectOldTargetAlone();
  // Only a nonzero code is asked for, because a missing folder need not have the code of a missing
  // file: Windows has 3 for the one and 2 for the other.
  EXPECT_NE(
      deploycore::CopyFileReplacing(faults, source(), folder.pathOf("absent\\target.bin")).error,
      0u);
  ExpectOldTargetAlone();
}

/// A folder below `folder`, made of steps of 200 characters, such that a name
/// of `nameLength` characters in it makes a path of `pathLength` characters.
std::string DeepFolder(const TempFolder& folder, std::size_t pathLength, std::size_t nameLength) {
  std::string deep;
  // A step is added only while more than 201 characters are left beside the name, so at least one
  // "e" and its separator still fit afterwards. With a root of 50, a path of 1000 and a name of 3,
  // the loop adds four steps, 800 characters.
  while (folder.path().size() + deep.size() + 201 + nameLength < pathLength) {
    deep += std::string(199, 'd') + "\\";
  }
  // Fills the rest exactly: in that example 1000 - 3 - 1 - 50 - 800 = 146 letters and a separator,
  // so the folder ends at 997 and the name at 1000. The root, the name and one separator must be
  // shorter than the path, or the unsigned subtraction wraps round.
  deep += std::string(pathLength - nameLength - 1 - folder.path().size() - deep.size(), 'e') + "\\";
  return deep;
}

#if defined(_WIN32)
// Wine's paths go through the host's, which end at its own PATH_MAX.
#define SKIP_NEAR_THE_LONGEST_PATH() \
  GTEST_SKIP() << "folders near the longest path can not be made here"
#else
// GTEST_SKIP returns from the test it stands in, so the macro comes first in a test's body; here
// it has to remain a statement that does nothing.
#define SKIP_NEAR_THE_LONGEST_PATH() static_cast<void>(0)
#endif

TEST_F(FileHelpersTest, CopyFitsWhereverTheTargetFits) {
  SKIP_NEAR_THE_LONGEST_PATH();
  // A target of the longest path with a short name: the temporary path must not be longer.
  constexpr std::size_t kLongest = platform::kLongestPath;
  // Leaves room for 3 characters, as many as "a.b" has. TemporaryNameLength then gives 3, "~" and
  // two hex digits, where the usual 15 characters would pass the limit by 12.
  const std::string deep = DeepFolder(folder, kLongest, 3);
  ASSERT_TRUE(folder.makeFolder(deep));
  const std::string longTarget = folder.pathOf(deep + "a.b");
  ASSERT_EQ(longTarget.size(), kLongest);
  EXPECT_EQ(deploycore::CopyFileReplacing(faults, source(), longTarget).error, 0u);
  EXPECT_EQ(folder.readFile(deep + "a.b"), "new content of the source");
  for (const std::string& path : faults.pathsOf(FileOperation::MoveFileReplacing)) {
    EXPECT_LE(path.size(), kLongest) << path;
    // With the 3 characters of the name cut off, both paths must be the same folder: the temporary
    // file may not move to a shorter path to fit.
    EXPECT_EQ(path.substr(0, longTarget.size() - 3), longTarget.substr(0, longTarget.size() - 3));
  }
}

TEST_F(FileHelpersTest, ThreadsCopyingIntoOneCrowdedFolderNeverShareATemporaryName) {
  SKIP_NEAR_THE_LONGEST_PATH();
  // Near the path limit only "~0" to "~f" are left as temporary names: eight
  // threads copying at once would write through one another's but for the
  // names in use that the process keeps.
  const std::string deep = DeepFolder(folder, platform::kLongestPath, 2);
  ASSERT_TRUE(folder.makeFolder(deep));
  ASSERT_EQ(folder.pathOf(deep + "t0").size(), platform::kLongestPath);
  constexpr int kThreads = 8;
  constexpr int kCopies = 20;
  for (int thread = 0; thread < kThreads; ++thread) {
    // Each source is 5000 times a letter of its own, so a target that received another thread's
    // bytes, or some of them, shows in the comparison.
    ASSERT_TRUE(folder.writeFile("s" + std::to_string(thread), std::string(5000, 'a' + thread)));
  }
  platform::FileSystem& native = platform::NativeFileSystem();
  ASSERT_TRUE(native.concurrentSafe());
  // Sized before the threads start: each then appends to its own inner vector alone, which needs
  // no lock.
  std::vector<std::vector<deploycore::CopyOutcome>> outcomes(kThreads);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    // The thread's number is captured by value, since the loop changes the variable while the
    // threads run.
    threads.emplace_back([&, thread] {
      for (int copy = 0; copy < kCopies; ++copy) {
        // Names from "aA" to "hT" differ from one another even where letter case does not count,
        // and none starts with "~", so no target takes up a temporary name.
        const std::string name{static_cast<char>('a' + thread), static_cast<char>('A' + copy)};
        outcomes[thread].push_back(deploycore::CopyFileReplacing(
            native, folder.pathOf("s" + std::to_string(thread)), folder.pathOf(deep + name)));
      }
    });
  }
  // The results and files are read only after every thread has ended.
  for (std::thread& thread : threads) thread.join();
  std::vector<std::string> expected;
  for (int thread = 0; thread < kThreads; ++thread) {
    for (int copy = 0; copy < kCopies; ++copy) {
      EXPECT_TRUE(outcomes[thread][copy].copied()) << thread << " " << copy;
      const std::string name{static_cast<char>('a' + thread), static_cast<char>('A' + copy)};
      EXPECT_EQ(folder.readFile(deep + name), std::string(5000, 'a' + thread)) << name;
      expected.push_back(deep + name);
    }
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> left;
  for (const std::string& entry : folder.listTree()) {
    // Takes what lies below the deep folder without the folder itself. Both lists are sorted, as
    // the tree's order need not be the order in which the names were built.
    if (entry.size() > deep.size() && entry.compare(0, deep.size(), deep) == 0) {
      left.push_back(entry);
    }
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected) << "no temporary file left behind";
}

TEST_F(FileHelpersTest, WriteReplacesTheWholeFile) {
  // A start value that no call gives, so the zero below proves that success writes the error too.
  std::uint32_t error = 99;
  EXPECT_TRUE(deploycore::WriteWholeFile(faults, target(), "short", error));
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(folder.readFile("out\\target.bin"), "short");
  // Empty text is content like any other: the file is made with no bytes in it.
  EXPECT_TRUE(deploycore::WriteWholeFile(faults, folder.pathOf("out\\empty.txt"), "", error));
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(folder.readFile("out\\empty.txt"), "");
  EXPECT_EQ(folder.listTree(),
            (std::vector<std::string>{"out\\", "out\\empty.txt", "out\\target.bin", "source.bin"}));
}

TEST_F(FileHelpersTest, WriteFailingHalfwayLeavesTheOldTarget) {
  // With 1000 characters to write, the failure comes with part of the text in the temporary file,
  // which must be deleted while the target stays.
  faults.failOnPathContaining(FileOperation::WriteFile, folder.pathOf("out\\"), kDiskFull,
                              FaultMode::Halfway);
  std::uint32_t error = 0;
  EXPECT_FALSE(deploycore::WriteWholeFile(faults, target(), std::string(1000, 'n'), error));
  EXPECT_EQ(error, kDiskFull);
  ExpectOldTargetAlone();
}

TEST_F(FileHelpersTest, WriteWhoseMoveFailsLeavesTheOldTarget) {
  faults.failOn(FileOperation::MoveFileReplacing, target(), 5);
  std::uint32_t error = 0;
  EXPECT_FALSE(deploycore::WriteWholeFile(faults, target(), "new", error));
  EXPECT_EQ(error, 5u);
  ExpectOldTargetAlone();
}

TEST_F(FileHelpersTest, WriteIntoAMissingFolderCreatesNothing) {
  std::uint32_t error = 0;
  // Creating the temporary file fails, so there is nothing to move. The listing below shows that
  // the missing folder was not made on the way.
  EXPECT_FALSE(deploycore::WriteWholeFile(faults, folder.pathOf("absent\\file.txt"), "x", error));
  EXPECT_NE(error, 0u);
  ExpectOldTargetAlone();
}

/// Near the path limit the temporary name is "~" and one hex digit. While all
/// sixteen such names are taken nothing is written through one of them; once
/// one is free, it serves and the others stay as they were.
TEST_F(FileHelpersTest, ATakenTemporaryNameIsNeverWrittenThrough) {
  SKIP_NEAR_THE_LONGEST_PATH();
  // A folder where only names of two characters fit.
  const std::string deep = DeepFolder(folder, platform::kLongestPath, 2);
  // The target's name has one character, but the temporary name may use the 2 that are left up to
  // the limit: "~" and one digit.
  ASSERT_EQ(folder.pathOf(deep).size(), platform::kLongestPath - 2);
  ASSERT_TRUE(folder.makeFolder(deep));
  const std::string hexDigits = "0123456789abcdef";
  for (char digit : hexDigits) {
    ASSERT_TRUE(folder.writeFile(deep + "~" + digit, std::string("not ours ") + digit));
  }
  const auto expectTakenNamesUntouched = [&](char freedDigit) {
    for (char digit : hexDigits) {
      // The '\0' given while nothing is freed matches no digit, so all sixteen files are compared
      // then.
      if (digit == freedDigit) continue;
      EXPECT_EQ(folder.readFile(deep + "~" + digit), std::string("not ours ") + digit);
    }
  };
  const std::string target = folder.pathOf(deep + "t");

  // Each of the sixteen names is tried once and refused, and the error for a taken name comes back
  // instead of an endless search.
  EXPECT_EQ(deploycore::CopyFileReplacing(faults, source(), target).error,
            platform::FileExistsError());
  std::uint32_t error = 0;
  EXPECT_FALSE(deploycore::WriteWholeFile(faults, target, "text", error));
  EXPECT_EQ(error, platform::FileExistsError());
  EXPECT_FALSE(faults.fileExists(target));
  expectTakenNamesUntouched('\0');

  ASSERT_TRUE(faults.deleteFile(folder.pathOf(deep + "~7")));
  // The digits are tried in a row from a random start and wrap round, so the one gap is found from
  // anywhere: from 9 the order is 9 to f, then 0 to 7, and ~7 is the fifteenth try.
  EXPECT_EQ(deploycore::CopyFileReplacing(faults, source(), target).error, 0u);
  EXPECT_EQ(folder.readFile(deep + "t"), "new content of the source");
  EXPECT_FALSE(faults.fileExists(folder.pathOf(deep + "~7")));
  expectTakenNamesUntouched('7');
}

TEST_F(FileHelpersTest, ReadGivesBytesEmptyTextOrTheErrorCode) {
  std::uint32_t error = 99;
  EXPECT_EQ(deploycore::ReadWholeFile(faults, target(), error), kOldContent);
  EXPECT_EQ(error, 0u);
  ASSERT_TRUE(folder.writeFile("empty.txt", ""));
  // Set again so that the zero after the empty file comes from this call. An empty file gives an
  // empty text, which the caller can tell from the absent one of a failure.
  error = 99;
  EXPECT_EQ(deploycore::ReadWholeFile(faults, folder.pathOf("empty.txt"), error), "");
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(deploycore::ReadWholeFile(faults, folder.pathOf("missing.txt"), error), std::nullopt);
  EXPECT_EQ(error, kFileNotFound);
  // The file exists and could be read, so 32 can only have come from the file system's last error.
  faults.failOn(FileOperation::ReadFile, target(), 32);
  EXPECT_EQ(deploycore::ReadWholeFile(faults, target(), error), std::nullopt);
  EXPECT_EQ(error, 32u);
}

/// A durable file system over the recording one: the calls it passes on.
class DurableFileHelpersTest : public FileHelpersTest {
 protected:
  /// The flushes and moves in the order they reached the disk.
  std::vector<FileCall> FlushesAndMoves() const {
    // Copies and writes are left out, which makes the list just the order that durability rests
    // on. The recorder lies below the durable layer, so the flushes which that layer adds appear
    // in it.
    std::vector<FileCall> seen;
    for (const FileCall& call : faults.calls()) {
      if (call.operation == FileOperation::FlushFile ||
          call.operation == FileOperation::FlushFolder ||
          call.operation == FileOperation::MoveFileReplacing) {
        seen.push_back(call);
      }
    }
    return seen;
  }
  std::string temporary() const { return faults.pathsOf(FileOperation::MoveFileReplacing).back(); }

  // Calls pass through this layer into faults, a member of the base class: it is made before this
  // one and destroyed after it, so the reference holds.
  platform::DurableFileSystem durable{faults};
};

TEST_F(DurableFileHelpersTest, ACopyOrWriteIsFlushedBeforeItsMoveAndItsFolderAfterTheRun) {
  const std::string out = folder.pathOf("out");
  ASSERT_EQ(deploycore::CopyFileReplacing(durable, source(), target()).error, 0u);
  // Read before the next replacement, since temporary() gives the last move only.
  const std::string copied = temporary();
  std::uint32_t error = 0;
  ASSERT_TRUE(
      deploycore::WriteWholeFile(durable, folder.pathOf("out\\merged.config"), "<c/>", error));
  const std::string written = temporary();
  // The flush has to come before the move: the other way round, a power failure could leave the
  // target's name on content that never reached the disk. The old target would be gone by then.
  EXPECT_EQ(FlushesAndMoves(),
            (std::vector<FileCall>{
                {FileOperation::FlushFile, copied, ""},
                {FileOperation::MoveFileReplacing, copied, target()},
                {FileOperation::FlushFile, written, ""},
                {FileOperation::MoveFileReplacing, written, folder.pathOf("out\\merged.config")},
            }));
  EXPECT_EQ(durable.flushChangedFolders(), std::nullopt);
  // Two files changed in out\, but the folder is flushed once and only when asked for, not after
  // each move.
  EXPECT_EQ(faults.pathsOf(FileOperation::FlushFolder), (std::vector<std::string>{out}))
      << "each changed folder once";
  EXPECT_EQ(folder.readFile("out\\target.bin"), "new content of the source");
  EXPECT_EQ(durable.flushChangedFolders(), std::nullopt);
  EXPECT_EQ(faults.countOf(FileOperation::FlushFolder), 1u) << "nothing changed since";
}

TEST_F(DurableFileHelpersTest, AFileThatCannotBeFlushedIsNeverMovedIntoPlace) {
  // The fault hits the temporary file's flush. The helper sees it as a failed step of its own,
  // gives the code back and deletes the file; both ways of replacing are tried.
  faults.failOnPathContaining(FileOperation::FlushFile, folder.pathOf("out\\"), kDiskFull);
  EXPECT_EQ(deploycore::CopyFileReplacing(durable, source(), target()).error, kDiskFull);
  ExpectOldTargetAlone();
  std::uint32_t error = 0;
  EXPECT_FALSE(deploycore::WriteWholeFile(durable, target(), "new", error));
  EXPECT_EQ(error, kDiskFull);
  ExpectOldTargetAlone();
  EXPECT_EQ(faults.countOf(FileOperation::MoveFileReplacing), 0u);
}

TEST_F(DurableFileHelpersTest, EveryFolderWhoseEntriesChangedIsFlushedAndAFailureNamed) {
  // Creating or removing an entry changes the folder that holds it: the two creations touch the
  // root and made, the deletion touches out, and the removal touches made again, which still makes
  // one flush.
  ASSERT_TRUE(durable.createDirectory(folder.pathOf("made")));
  ASSERT_TRUE(durable.createDirectory(folder.pathOf("made\\deeper")));
  ASSERT_TRUE(durable.deleteFile(target()));
  ASSERT_TRUE(durable.removeDirectory(folder.pathOf("made\\deeper")));
  EXPECT_FALSE(durable.deleteFile(folder.pathOf("absent\\x"))) << "nothing changed there";
  faults.failOn(FileOperation::FlushFolder, folder.pathOf("out"), 5);
  const std::optional<platform::FolderFlushFailure> failure = durable.flushChangedFolders();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->path, folder.pathOf("out"));
  EXPECT_EQ(failure->error, 5u);
  std::string root = folder.path();
  // The test folder's path ends with a separator, while the flushed folders are named without one.
  root.pop_back();
  EXPECT_EQ(faults.pathsOf(FileOperation::FlushFolder),
            (std::vector<std::string>{root, folder.pathOf("made"), folder.pathOf("out")}))
      << "the others are flushed still";
}

// Another run makes the folder between this run's look and its creation.
TEST_F(FileHelpersTest, AFolderMadeMeanwhileByAnotherProcessCountsAsMade) {
  const std::string made = folder.pathOf("out\\made");
  // The condition makes the folder itself before the call is failed, just as if another process
  // had won. The path is compared first, so other creations pass by without that effect.
  faults.failWhere(
      FileOperation::CreateDirectory,
      [&](const std::string& path) { return path == made && folder.makeFolder("out\\made"); },
      platform::FileExistsError());
  EXPECT_EQ(deploycore::MakeFolder(faults, made), 0u);
  EXPECT_EQ(faults.faultCount(), 1u);
  ASSERT_TRUE(folder.writeFile("out\\file", "x"));
  // Creation fails here too, but no folder is found at the path, so the saved error code is given
  // back instead of 0.
  EXPECT_NE(deploycore::MakeFolder(faults, folder.pathOf("out\\file")), 0u)
      << "a file in the folder's place is no folder";
  EXPECT_NE(deploycore::MakeFolder(faults, folder.pathOf("absent\\child")), 0u);
}

// The cleanup deletes a folder's files, then the folder: the folder is gone,
// its parent holds the change.
TEST_F(DurableFileHelpersTest, ARemovedFolderIsNotFlushedButItsParentIs) {
  ASSERT_TRUE(folder.writeFile("old\\deeper\\stale.txt", "x"));
  ASSERT_TRUE(durable.deleteFile(folder.pathOf("old\\deeper\\stale.txt")));
  ASSERT_TRUE(durable.removeDirectory(folder.pathOf("old\\deeper")));
  // Given with a trailing separator: the folder that changed must still come out as the root, not
  // as old itself.
  ASSERT_TRUE(durable.removeDirectory(folder.pathOf("old\\")));
  EXPECT_EQ(durable.flushChangedFolders(), std::nullopt);
  std::string root = folder.path();
  root.pop_back();
  EXPECT_EQ(faults.pathsOf(FileOperation::FlushFolder), (std::vector<std::string>{root}));
}

}  // namespace

/// Another program rewrites the source while it is copied: `before` runs as
/// the copy starts, `after` as it ends.
struct ChangeDuringCopy {
  // Serves as the label in messages and, with other characters replaced, as the test's name, so it
  // must differ from case to case.
  const char* what;
  std::string before;  ///< the source's content as the copy reads it ("" leaves it)
  std::string after;   ///< the source's content once the copy is done
  bool timeRestored;   ///< the program sets the source's old time at the end
  // GoogleTest finds this by the argument's type and prints the label; without it a failing case
  // would be shown as raw bytes.
  friend void PrintTo(const ChangeDuringCopy& change, std::ostream* out) { *out << change.what; }
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
class SourceChangedDuringCopyTest : public FileHelpersTest,
                                    public ::testing::WithParamInterface<ChangeDuringCopy> {};

TEST_P(SourceChangedDuringCopyTest, NeverTakesThePlaceOfThePublishedCopy) {
  const ChangeDuringCopy& change = GetParam();
  // Kept as a point in time, not as an offset from now: restoring has to give exactly the time the
  // copy started with, or the changed time would reveal the rewrite in the cases meant to hide it.
  const auto oldTime = std::chrono::system_clock::now() - 2h;
  ASSERT_TRUE(folder.setWriteTimeAt("source.bin", oldTime));
  faults.changeDuringCopy(
      source(),
      [&] {
        // An empty text means no change before the copy, so a case can not use it for a source cut
        // down to nothing.
        if (!change.before.empty()) {
          ASSERT_TRUE(folder.writeFile("source.bin", change.before));
        }
      },
      [&] {
        ASSERT_TRUE(folder.writeFile("source.bin", change.after));
        if (change.timeRestored) {
          ASSERT_TRUE(folder.setWriteTimeAt("source.bin", oldTime));
        }
      });
  const deploycore::CopyOutcome outcome = deploycore::CopyFileReplacing(faults, source(), target());
  EXPECT_TRUE(outcome.sourceChanged) << change.what;
  // A changed source is no system error: the code stays 0, so a caller has to ask copied() or
  // sourceChanged and not the code alone.
  EXPECT_EQ(outcome.error, 0u);
  EXPECT_FALSE(outcome.copied());
  ExpectOldTargetAlone();
}

// Each case leaves one sign to go by. The source has 25 bytes: in the first it ends with 35 under
// its old time, in the second it keeps 25 under a new time. In the third size and time both match
// again, but the copy holds only the 5 bytes of "new c".
INSTANTIATE_TEST_SUITE_P(
    Changes, SourceChangedDuringCopyTest,
    ::testing::Values(
        // Rewritten in place by a tool that keeps the file's old time.
        ChangeDuringCopy{"longer, old time", "", "new content of the source, and more", true},
        ChangeDuringCopy{"same size, new time", "", "NEW CONTENT OF THE SOURCE", false},
        // Truncated as the copy began, then written whole again and given
        // back its old time: only the copy's own size tells.
        ChangeDuringCopy{"truncated while read", "new c", "new content of the source", true}),
    [](const auto& info) {
      // Test names take letters, digits and underscores, so "longer, old time" becomes
      // "longer__old_time". The cast matters because isalnum is undefined for negative values,
      // which a plain char can have.
      std::string name = info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST_F(FileHelpersTest, ASourceThatStaysAsItWasIsCopied) {
  // The hooks are in place but do nothing, which shows that the refusals above come from the
  // changes and not from the hooks.
  faults.changeDuringCopy(
      source(), [] {}, [] {});
  const deploycore::CopyOutcome outcome = deploycore::CopyFileReplacing(faults, source(), target());
  EXPECT_TRUE(outcome.copied());
  EXPECT_EQ(folder.readFile("out\\target.bin"), "new content of the source");
}
