#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace deploycore::cli {

/// How far the copies of a run are: files and bytes done of those planned.
struct Progress {
  std::uint64_t filesDone = 0;
  std::uint64_t filesPlanned = 0;
  std::uint64_t bytesDone = 0;
  std::uint64_t bytesPlanned = 0;
};

/// The progress line's text after `seconds` of copying: "Copying: 3/13
/// files, 1.2 MiB/2.0 MiB, 12.3 MiB/s, 0:02 left" (rate and time left once
/// bytes are done).
std::string ProgressText(const Progress& progress, double seconds);

/// A live line of the copies for a terminal: files and bytes done of the
/// planned ones, the rate and the time left, redrawn in place (carriage
/// return) at most ten times a second, wiped before any other line is shown
/// and when the run ends. Off, it does nothing at all.
class ProgressLine {
 public:
  ProgressLine(std::ostream& out, bool enabled) : _Out(out), _Enabled(enabled) {}

  /// More files to copy, with their bytes.
  void planned(std::uint64_t files, std::uint64_t bytes);
  /// One planned file done (copied, merged, or failed), with the bytes written.
  void fileDone(std::uint64_t bytes);
  /// Wipes the line so that another line can be written.
  void clear();

  bool enabled() const { return _Enabled; }

 private:
  void draw();

  std::ostream& _Out;
  bool _Enabled;
  Progress _Progress;
  std::chrono::steady_clock::time_point _Start{};
  bool _Started = false;
  std::size_t _Shown = 0;  ///< length of the line on screen, 0 when none
  std::chrono::steady_clock::time_point _LastDraw{};
};

}  // namespace deploycore::cli
