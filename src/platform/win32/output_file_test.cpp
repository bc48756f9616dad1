// The output place of a command changed by another program between its
// judgement and the move: only a regular file, or nothing, is replaced; a
// device is written through what was opened.

#include "platform/output_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/native_path.h"
#include "platform/testing/temp_folder.h"

namespace {

using platform::OutputPlace;
using platform::OutputTarget;
using platform::testing::TempFolder;

// What stands at the output's name at one moment; for Nothing, put() leaves the name free.
enum class Stands { Nothing, File, Folder };

// One case: what the target sees when it judges the name, what stands there by the time of the
// move, and whether that move must succeed.
struct ChangedPlace {
  const char* name;
  Stands judged;
  Stands then;
  bool moved;
};

class Win32OutputTargetMove : public ::testing::TestWithParam<ChangedPlace> {};

TEST_P(Win32OutputTargetMove, ReplacesOnlyARegularFileOrNothing) {
  const ChangedPlace& place = GetParam();
  TempFolder folder;
  // The text differs from "theirs", so that reading either name later tells which file ended up
  // there.
  ASSERT_TRUE(folder.writeFile("~dc1.tmp", "ours"));
  const auto put = [&](Stands what) {
    if (what == Stands::File) {
      ASSERT_TRUE(folder.writeFile("report.json", "theirs"));
    } else if (what == Stands::Folder) {
      ASSERT_TRUE(folder.makeFolder("report.json"));
    }
  };
  const auto remove = [&] {
    const std::string path = folder.pathOf("report.json");
    // DeleteFileA fails on a folder, which RemoveDirectoryA then takes; with nothing at the name
    // both fail, and that is fine.
    if (!::DeleteFileA(path.c_str())) ::RemoveDirectoryA(path.c_str());
  };
  put(place.judged);
  // The constructor judges the place, so it must run after the first put() and before the swap
  // below.
  OutputTarget output(platform::ToNativePath(folder.pathOf("report.json")));
  ASSERT_EQ(output.getPlace(),
            place.judged == Stands::Nothing ? OutputPlace::Nothing : OutputPlace::RegularFile);
  remove();
  put(place.then);
  const std::uint32_t result = output.moveIn(platform::ToNativePath(folder.pathOf("~dc1.tmp")));
  if (place.moved) {
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(folder.readFile("report.json"), "ours");
    EXPECT_FALSE(folder.exists("~dc1.tmp"));
  } else {
    // A refused move must leave both sides alone: our temporary keeps its text, and what the other
    // program put there stays.
    EXPECT_EQ(result, platform::ChangedOutputError());
    EXPECT_EQ(folder.readFile("~dc1.tmp"), "ours");
    if (place.then == Stands::File) {
      EXPECT_EQ(folder.readFile("report.json"), "theirs");
    } else {
      EXPECT_TRUE(folder.exists("report.json"));
    }
  }
  remove();
}

// FileGone takes the longer way through moveIn: the second look finds no file, and the move is
// repeated as one onto a free name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Win32OutputTargetMove,
    ::testing::Values(ChangedPlace{"FileStillAFile", Stands::File, Stands::File, true},
                      ChangedPlace{"FileGone", Stands::File, Stands::Nothing, true},
                      ChangedPlace{"FileNowAFolder", Stands::File, Stands::Folder, false},
                      ChangedPlace{"NothingStill", Stands::Nothing, Stands::Nothing, true},
                      ChangedPlace{"NothingNowAFile", Stands::Nothing, Stands::File, false},
                      ChangedPlace{"NothingNowAFolder", Stands::Nothing, Stands::Folder, false}),
    [](const ::testing::TestParamInfo<ChangedPlace>& info) { return info.param.name; });

// NUL is no disk file, so it is judged Other and its handle kept for writeThrough. moveIn refuses
// such a place before it touches the temporary file, which therefore need not exist.
TEST(Win32OutputTargetWrite, ADeviceIsWrittenThroughAndNeverReplaced) {
  OutputTarget output("NUL");
  ASSERT_EQ(output.getPlace(), OutputPlace::Other);
  EXPECT_EQ(output.writeThrough("report"), 0u);
  EXPECT_EQ(output.moveIn("C:\\no\\such.tmp"), platform::ChangedOutputError());
}

}  // namespace
