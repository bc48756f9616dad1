// The output place of a command (a report, a merged document) changed by
// another program between its judgement and the write: nothing but the
// judged regular file is ever replaced, and nothing is written through what
// was put there.

#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/native_path.h"
#include "platform/testing/temp_folder.h"

namespace {

using platform::OutputPlace;
using platform::OutputTarget;
using platform::testing::TempFolder;

// Serves both as what a test sets up and as what it finds afterwards, so that Put and At can be
// compared directly.
enum class Stands { Nothing, File, Link, Fifo, Folder, DanglingLink };

/// Puts `what` at `path` (which holds nothing); the link leads to `outside`.
void Put(Stands what, const std::string& path, const std::string& outside) {
  switch (what) {
    case Stands::Nothing:
      break;
    case Stands::File: {
      std::FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fputs("theirs", file);
      std::fclose(file);
      break;
    }
    case Stands::Link:
      ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);
      break;
    case Stands::Fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      break;
    case Stands::Folder:
      ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
      break;
    case Stands::DanglingLink:
      // Nothing makes the name with ".none" added, so the link leads nowhere, yet a write that
      // followed it with O_CREAT would leave a file there.
      ASSERT_EQ(::symlink((outside + ".none").c_str(), path.c_str()), 0);
      break;
  }
}

/// What stands at `path`, not following a link.
Stands At(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return Stands::Nothing;
  if (S_ISLNK(info.st_mode)) {
    // access follows the link where lstat did not, so it fails just when the link's target is
    // missing.
    return ::access(path.c_str(), F_OK) == 0 ? Stands::Link : Stands::DanglingLink;
  }
  if (S_ISFIFO(info.st_mode)) return Stands::Fifo;
  if (S_ISDIR(info.st_mode)) return Stands::Folder;
  return Stands::File;
}

// Takes away the entry itself: unlink on a link leaves its target alone. An absent entry is no
// error, since the results are ignored, and a folder must be empty for rmdir.
void Remove(const std::string& path) {
  if (At(path) == Stands::Folder) {
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

// One case of the table: the place is judged while it holds `judged`, then changed to `then`, and
// only after that is the move tried.
struct ChangedPlace {
  const char* name;
  Stands judged;  ///< what stands at the place when it is judged
  Stands then;    ///< what another program put there before the move
  bool moved;     ///< the finished file took the place
};

class OutputTargetMove : public ::testing::TestWithParam<ChangedPlace> {};

TEST_P(OutputTargetMove, ReplacesOnlyARegularFileOrNothing) {
  const ChangedPlace& place = GetParam();
  TempFolder folder;
  ASSERT_TRUE(folder.writeFile("outside.txt", "outside"));
  // The contents differ by origin ("ours", "theirs", "outside"), so reading a file back tells
  // whose bytes it holds.
  ASSERT_TRUE(folder.writeFile("~dc1.tmp", "ours"));
  const std::string target = platform::ToNativePath(folder.pathOf("report.json"));
  const std::string temporary = platform::ToNativePath(folder.pathOf("~dc1.tmp"));
  const std::string outside = platform::ToNativePath(folder.pathOf("outside.txt"));
  Put(place.judged, target, outside);

  // The constructor judges the place, so it must run after the first Put and before the swap
  // below.
  OutputTarget output(target);
  // The cases start only from nothing or a regular file, so these two answers are enough.
  ASSERT_EQ(output.getPlace(),
            place.judged == Stands::Nothing ? OutputPlace::Nothing : OutputPlace::RegularFile);
  Remove(target);
  Put(place.then, target, outside);
  const std::uint32_t result = output.moveIn(temporary);

  // Checked in both outcomes: a move that went through a link would show here.
  EXPECT_EQ(folder.readFile("outside.txt"), "outside");
  if (place.moved) {
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(At(target), Stands::File);
    EXPECT_EQ(folder.readFile("report.json"), "ours");
    EXPECT_FALSE(folder.exists("~dc1.tmp"));
  } else {
    // A refusal must leave both names as they were. Where the file system can swap names, a link
    // found in place of the judged file is first swapped out to the temporary name, seen not to be
    // a regular file, and swapped back.
    EXPECT_EQ(result, platform::ChangedOutputError());
    EXPECT_EQ(At(target), place.then);
    EXPECT_EQ(folder.readFile("~dc1.tmp"), "ours");
  }
  Remove(target);
}

// FileGone succeeds although the place changed: the swap of names fails with ENOENT, moveIn then
// treats the place as empty and takes it without replacing anything. NothingNowAFile is refused
// although a regular file stands there, because that file was never judged.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputTargetMove,
    ::testing::Values(ChangedPlace{"FileStillAFile", Stands::File, Stands::File, true},
                      ChangedPlace{"FileGone", Stands::File, Stands::Nothing, true},
                      ChangedPlace{"FileNowALink", Stands::File, Stands::Link, false},
                      ChangedPlace{"FileNowADanglingLink", Stands::File, Stands::DanglingLink,
                                   false},
                      ChangedPlace{"FileNowAPipe", Stands::File, Stands::Fifo, false},
                      ChangedPlace{"FileNowAFolder", Stands::File, Stands::Folder, false},
                      ChangedPlace{"NothingStill", Stands::Nothing, Stands::Nothing, true},
                      ChangedPlace{"NothingNowAFile", Stands::Nothing, Stands::File, false},
                      ChangedPlace{"NothingNowALink", Stands::Nothing, Stands::Link, false},
                      ChangedPlace{"NothingNowAPipe", Stands::Nothing, Stands::Fifo, false}),
    [](const ::testing::TestParamInfo<ChangedPlace>& info) { return info.param.name; });

// What was judged is what gets the bytes: a device swapped for a link, or a
// link led elsewhere, before the write sends nothing to the new place.
TEST(OutputTargetWrite, WritesThroughWhatWasJudged) {
  TempFolder folder;
  ASSERT_TRUE(folder.writeFile("first.txt", "first"));
  ASSERT_TRUE(folder.writeFile("second.txt", "second"));
  const std::string link = platform::ToNativePath(folder.pathOf("out"));
  const std::string first = platform::ToNativePath(folder.pathOf("first.txt"));
  const std::string second = platform::ToNativePath(folder.pathOf("second.txt"));

  ASSERT_EQ(::symlink(first.c_str(), link.c_str()), 0);
  // The descriptor on first.txt is opened here, so leading the link elsewhere afterwards cannot
  // redirect the write.
  OutputTarget throughLink(link);
  ASSERT_EQ(throughLink.getPlace(), OutputPlace::Other);
  ASSERT_EQ(::unlink(link.c_str()), 0);
  ASSERT_EQ(::symlink(second.c_str(), link.c_str()), 0);
  EXPECT_EQ(throughLink.writeThrough("report"), 0u);
  // The old five bytes are gone because writeThrough empties a regular file before it writes.
  EXPECT_EQ(folder.readFile("first.txt"), "report");
  EXPECT_EQ(folder.readFile("second.txt"), "second");
  EXPECT_EQ(At(link), Stands::Link);

  // A pipe with a reader, then a link to a file in its place.
  ASSERT_EQ(::unlink(link.c_str()), 0);
  ASSERT_EQ(::mkfifo(link.c_str(), 0600), 0);
  // The reader must come first: the constructor opens the pipe for writing without O_NONBLOCK and
  // would wait for one. O_NONBLOCK here lets this open return before there is a writer.
  const int reader = ::open(link.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  OutputTarget throughPipe(link);
  ASSERT_EQ(throughPipe.getPlace(), OutputPlace::Other);
  // Unlinking removes only the name; both open ends stay connected, so the bytes still reach the
  // reader.
  ASSERT_EQ(::unlink(link.c_str()), 0);
  ASSERT_EQ(::symlink(second.c_str(), link.c_str()), 0);
  EXPECT_EQ(throughPipe.writeThrough("piped"), 0u);
  // Zero-filled, so the five bytes read are followed by a NUL and compare as a string.
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 5);
  EXPECT_STREQ(got, "piped");
  ::close(reader);
  EXPECT_EQ(folder.readFile("second.txt"), "second");
  ::unlink(link.c_str());
}

// The folder has not changed since it was judged, so the error is EISDIR and not
// ChangedOutputError. The constructor cannot open a folder for writing and learns its kind from
// lstat.
TEST(OutputTargetMove, AFolderFailsAsAMoveOntoItDoes) {
  TempFolder folder;
  ASSERT_TRUE(folder.makeFolder("out"));
  ASSERT_TRUE(folder.writeFile("~dc1.tmp", "ours"));
  OutputTarget output(platform::ToNativePath(folder.pathOf("out")));
  EXPECT_EQ(output.getPlace(), OutputPlace::Folder);
  EXPECT_EQ(output.moveIn(platform::ToNativePath(folder.pathOf("~dc1.tmp"))),
            static_cast<std::uint32_t>(EISDIR));
  EXPECT_EQ(At(platform::ToNativePath(folder.pathOf("out"))), Stands::Folder);
}

// The constructor's second open, which follows the link, fails for want of a target; its error is
// kept and returned by writeThrough. The place still counts as Other, since a link stands there.
TEST(OutputTargetWrite, ALinkThatLeadsNowhereFails) {
  TempFolder folder;
  const std::string link = platform::ToNativePath(folder.pathOf("out"));
  ASSERT_EQ(::symlink(platform::ToNativePath(folder.pathOf("none")).c_str(), link.c_str()), 0);
  OutputTarget output(link);
  EXPECT_EQ(output.getPlace(), OutputPlace::Other);
  EXPECT_NE(output.writeThrough("x"), 0u);
  // Would fail if the link were opened with O_CREAT, which makes the file it points to.
  EXPECT_FALSE(folder.exists("none"));
  ::unlink(link.c_str());
}

}  // namespace
