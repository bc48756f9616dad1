/*
 * Checks the progress text by itself and then the line that shows it, in each of its modes. All
 * but the last test turn the redraw thread off and pass made-up times to tick, so what is drawn
 * depends on the calls and hardly on the speed of the machine. Output goes to a string stream,
 * where carriage returns and blanks stay visible, so wiping and redrawing can be compared
 * character by character. The last test lets the real thread run and waits for its output.
 */
#include "progress_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

namespace {

using deploycore::cli::Progress;
using deploycore::cli::ProgressLine;
using deploycore::cli::ProgressText;
using Clock = ProgressLine::Clock;

TEST(ProgressTextTest, FilesAndBytesOfThePlannedRateAndTimeLeft) {
  struct Case {
    Progress progress;
    double seconds;
    const char* expected;
  };
  // The time left is the missing bytes divided by the average rate so far: 300 MiB at 10 MiB/s is
  // 0:30, and 7201 - 1 = 7200 MiB at 1 MiB/s is 2:00:00.
  const Case cases[] = {
      {{0, 13, 0, 2048}, 0.0, "Copying: 0/13 files, 0 B/2.0 KiB"},
      // Less than a second of copying: no rate (it would say nothing).
      {{3, 13, 1024, 2048}, 0.5, "Copying: 3/13 files, 1.0 KiB/2.0 KiB"},
      {{3, 13, 1024, 2048}, 1.0, "Copying: 3/13 files, 1.0 KiB/2.0 KiB, 1.0 KiB/s, 0:01 left"},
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

// The byte count, a finished file and a late tick would each matter in another mode. Only the line
// written through around may come out, since the caller's own output has to pass in every mode.
TEST(ProgressLineTest, OffItWritesNothing) {
  std::ostringstream out;
  ProgressLine progress(
      out, ProgressLine::Mode::Off, [] { return std::uint64_t{5}; }, false);
  progress.planned(2, 10);
  progress.fileDone(5);
  progress.tick(Clock::now() + std::chrono::seconds(5));
  progress.around([&] { out << "line\n"; });
  progress.finish();
  EXPECT_EQ(out.str(), "line\n");
}

TEST(ProgressLineTest, TheLiveLineStaysBelowTheLinesThatScrollAndWipesItselfAtTheEnd) {
  std::ostringstream out;
  ProgressLine progress(out, ProgressLine::Mode::Live, {}, false);
  progress.planned(2, 10);
  progress.around([&] { out << "Cleanup\n"; });
  EXPECT_EQ(out.str(), "Cleanup\n") << "no line before the copies begin";
  // The first finished file draws at once, without a call to tick.
  progress.fileDone(4);
  const std::string line = "Copying: 1/2 files, 4 B/10 B";
  EXPECT_EQ(out.str(), "Cleanup\n\r" + line) << "shown as the copies begin";
  progress.around([&] { out << "Copy b\n"; });
  // Blanks as many as the line has characters, 28 here, between two carriage returns: they cover
  // the old text and bring the cursor back to the start.
  const std::string wipe = "\r" + std::string(line.size(), ' ') + "\r";
  EXPECT_EQ(out.str(), "Cleanup\n\r" + line + wipe + "Copy b\n\r" + line)
      << "wiped before the line, drawn again below it";
  progress.finish();
  EXPECT_EQ(out.str(), "Cleanup\n\r" + line + wipe + "Copy b\n\r" + line + wipe);
  // finish has wiped the line and forgotten its text, so around finds nothing to draw again.
  progress.around([&] { out << "Summary\n"; });
  EXPECT_TRUE(out.str().ends_with(wipe + "Summary\n")) << "not drawn after the end";
}

TEST(ProgressLineTest, TheLiveLineIsCutToTheTerminalsWidthSoThatItNeverWraps) {
  std::ostringstream out;
  ProgressLine progress(out, ProgressLine::Mode::Live, {}, false, 20);
  progress.planned(2, 10);
  progress.fileDone(4);
  // A width of 20 leaves 19 characters, because the last column stays free.
  EXPECT_EQ(out.str(), "\rCopying: 1/2 files,");
  progress.finish();
}

TEST(ProgressLineTest, BytesMoveWithinALargeFileAndTheRateWaitsForASecond) {
  std::ostringstream out;
  // The count belongs to the process and does not start at zero. The constructor notes it, and
  // only what is added later counts for this run.
  std::uint64_t chunks = 1000;  // what copies before this run wrote
  ProgressLine progress(
      out, ProgressLine::Mode::Live, [&] { return chunks; }, false);
  progress.planned(1, std::uint64_t{1} << 30);
  const auto start = Clock::now();
  // Does not start the clock of the rate: with no new bytes the copies have not begun.
  progress.tick(start);
  EXPECT_EQ(out.str(), "") << "nothing copied yet";
  chunks += std::uint64_t{8} << 20;
  // The first tick that sees new bytes, so copying time counts from here, 100 ms after start.
  progress.tick(start + std::chrono::milliseconds(100));
  EXPECT_EQ(out.str(), "\rCopying: 0/1 files, 8.0 MiB/1.0 GiB") << "no rate yet";
  chunks += std::uint64_t{8} << 20;
  // Only 100 ms after the last drawing, below the 250 ms of the live mode, so the new bytes are
  // not shown yet.
  progress.tick(start + std::chrono::milliseconds(200));
  EXPECT_EQ(out.str(), "\rCopying: 0/1 files, 8.0 MiB/1.0 GiB") << "at most four times a second";
  chunks += std::uint64_t{112} << 20;
  // Exactly one second after the copies began, so the rate appears: 8 + 8 + 112 = 128 MiB in 1 s,
  // and the other 896 MiB take 7 s.
  progress.tick(start + std::chrono::milliseconds(1100));
  EXPECT_TRUE(
      out.str().ends_with("\rCopying: 0/1 files, 128.0 MiB/1.0 GiB, 128.0 MiB/s, 0:07 left"))
      << out.str();
  progress.finish();
}

TEST(ProgressLineTest, PlainLinesComeWhenTheCopiesBeginAndEveryFewSeconds) {
  std::ostringstream out;
  ProgressLine progress(out, ProgressLine::Mode::Plain, {}, false);
  progress.planned(3, 30);
  progress.fileDone(10);
  // Only counted: the copies have begun already, so a finished file no longer draws by itself.
  progress.fileDone(10);
  // Taken after the first line was drawn with the real clock, so the offsets below are at least
  // that long after it.
  const auto start = Clock::now();
  progress.tick(start + std::chrono::milliseconds(500));
  EXPECT_EQ(out.str(), "Copying: 1/3 files, 10 B/30 B\n");
  // Past the two seconds between plain lines. The rate depends on the real clock, so only the text
  // before and after it is compared.
  progress.tick(start + std::chrono::seconds(3));
  EXPECT_TRUE(
      out.str().starts_with("Copying: 1/3 files, 10 B/30 B\nCopying: 2/3 files, 20 B/30 B, "))
      << out.str();
  EXPECT_TRUE(out.str().ends_with(" left\n")) << "a rate after a second";
  progress.around([&] { out << "Copy c\n"; });
  progress.finish();
  EXPECT_TRUE(out.str().ends_with("left\nCopy c\n")) << "nothing to wipe: plain lines stay";
}

// The thread is on by default. No file is reported done, so only the growing byte count can bring
// the line up.
TEST(ProgressLineTest, ItsThreadRedrawsWhileOneFileIsCopied) {
  std::ostringstream out;
  // Atomic because the redraw thread reads it while the test writes it.
  std::atomic<std::uint64_t> chunks{0};
  ProgressLine progress(out, ProgressLine::Mode::Live, [&] { return chunks.load(); });
  // Told before the count moves, or the thread could draw a line without the planned figures.
  progress.planned(1, 100);
  chunks = 40;
  std::string seen;
  // Waits up to 200 times 10 ms and stops as soon as the text is there, so a slow machine gets
  // time and a fast one loses little.
  for (int i = 0; i < 200 && seen.find("40 B/100 B") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Reads the stream under the line's lock, since the thread may be writing to it at the same
    // moment.
    progress.around([&] { seen = out.str(); });
  }
  EXPECT_NE(seen.find("\rCopying: 0/1 files, 40 B/100 B"), std::string::npos) << seen;
  progress.finish();
}

}  // namespace
