/*
 * Checks the progress text as a pure function of counts and seconds, then the live line by the
 * exact characters it writes to a string stream, carriage returns included.
 */
#include "progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using deploycore::cli::Progress;
using deploycore::cli::ProgressLine;
using deploycore::cli::ProgressText;

TEST(ProgressTextTest, FilesAndBytesOfThePlannedRateAndTimeLeft) {
  struct Case {
    Progress progress;
    double seconds;
    const char* expected;
  };
  // In the second row 1024 bytes in 0.5 s make 2048 a second, and the 1024 left need half a
  // second, shown as 0:01. In the fourth, 7200 MiB are left at 1 MiB/s, which is two hours.
  const Case cases[] = {
      {{0, 13, 0, 2048}, 0.0, "Copying: 0/13 files, 0 B/2.0 KiB"},
      {{3, 13, 1024, 2048}, 0.5, "Copying: 3/13 files, 1.0 KiB/2.0 KiB, 2.0 KiB/s, 0:01 left"},
      {{1, 2, 100u << 20, 400u << 20},
       10.0,
       "Copying: 1/2 files, 100.0 MiB/400.0 MiB, 10.0 MiB/s, 0:30 left"},
      {{1, 2, 1u << 20, std::uint64_t{7201} << 20},
       1.0,
       "Copying: 1/2 files, 1.0 MiB/7.0 GiB, 1.0 MiB/s, 2:00:00 left"},
      // More done than planned (a merged file grew): nothing is left.
      {{2, 2, 300, 200}, 1.0, "Copying: 2/2 files, 300 B/200 B, 300 B/s, 0:00 left"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressText(c.progress, c.seconds), c.expected);
}

TEST(ProgressLineTest, OffItWritesNothing) {
  std::ostringstream out;
  ProgressLine progress(out, false);
  progress.planned(2, 10);
  progress.fileDone(5);
  progress.clear();
  EXPECT_EQ(out.str(), "");
}

TEST(ProgressLineTest, DrawsInPlaceAndWipesItself) {
  std::ostringstream out;
  ProgressLine progress(out, true);
  progress.planned(2, 10);
  // With no bytes done the text has neither rate nor time left, so it can be compared exactly
  // whatever the clock says.
  progress.fileDone(0);
  const std::string shown = "\rCopying: 1/2 files, 0 B/10 B";
  EXPECT_EQ(out.str(), shown);
  progress.clear();
  // The wipe covers the text but not its leading carriage return, hence the size less 1.
  EXPECT_EQ(out.str(), shown + "\r" + std::string(shown.size() - 1, ' ') + "\r");
  progress.clear();
  EXPECT_EQ(out.str(), shown + "\r" + std::string(shown.size() - 1, ' ') + "\r")
      << "nothing to wipe twice";
}

}  // namespace
