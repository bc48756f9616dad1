#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace deploycore::cli {

/// How far the copies of a run are: files and bytes done of those planned.
struct Progress {
  std::uint64_t filesDone = 0;
  std::uint64_t filesPlanned = 0;
  std::uint64_t bytesDone = 0;
  std::uint64_t bytesPlanned = 0;
};

/// The progress text after `seconds` of copying: "Copying: 3/13 files, 1.2
/// MiB/2.0 MiB, 12.3 MiB/s, 0:02 left". The rate and the time left only once
/// they mean something: after a second of copying, with bytes done.
std::string ProgressText(const Progress& progress, double seconds);

/// The progress of the copies while a run publishes.
///
/// Live (a terminal): one line that stays below the lines that scroll above
/// it: wiped before each of them and drawn again after it, and redrawn in
/// place at most four times a second, with the bytes of a large file as its
/// copy writes them (the copies' chunk count, `copiedBytes`). Plain (asked for
/// with --progress where the lines go to no terminal): the same text as a line
/// of its own when the copies begin and every few seconds after. Off: nothing.
///
/// A thread of its own redraws the line, so that it moves while one large file
/// is copied; every write to the stream goes through the line's lock.
class ProgressLine {
 public:
  enum class Mode { Off, Live, Plain };
  using Clock = std::chrono::steady_clock;
  /// The bytes the copies wrote so far (the process's count, platform::CopiedBytes).
  using CopiedBytes = std::function<std::uint64_t()>;

  /// `ticking`: whether a thread of its own redraws the line (tests call
  /// tick); `columns`: the terminal's width, which the live line is cut to so
  /// that it never wraps (0: unknown).
  ProgressLine(std::ostream& out, Mode mode, CopiedBytes copiedBytes = {}, bool ticking = true,
               unsigned columns = 0);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  /// More files to copy, with their bytes.
  void planned(std::uint64_t files, std::uint64_t bytes);
  /// One planned file done (copied, merged, or failed), with the bytes written.
  void fileDone(std::uint64_t bytes);
  /// Writes another line to the stream through `write`: the live line is
  /// wiped before and drawn again after it.
  void around(const std::function<void()>& write);
  /// Redraws the line when due at `now` (the thread calls it).
  void tick(Clock::time_point now);
  /// Stops redrawing and wipes the line, for the lines after the run.
  void finish();

  Mode mode() const { return _Mode; }

 private:
  /// The figures now; under the lock.
  Progress current() const;
  /// Whether the copies have begun; under the lock.
  bool begun() const;
  void drawLive(const std::string& text);
  void wipe();
  void run();

  std::ostream& _Out;
  const Mode _Mode;
  CopiedBytes _CopiedBytes;
  unsigned _Columns;
  std::uint64_t _CopiedAtStart = 0;

  mutable std::mutex _Lock;
  Progress _Told;  ///< from the files done (bytes: of whole files)
  std::optional<Clock::time_point> _Begun;
  std::optional<Clock::time_point> _LastDraw;
  std::string _Shown;  ///< the live line on screen, "" when none
  bool _Finished = false;

  std::condition_variable _Wake;
  std::thread _Ticker;
};

}  // namespace deploycore::cli
