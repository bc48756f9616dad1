/*
 * Builds the text of a copy progress line and redraws it in place on a stream. Planned totals and
 * finished files add up in one shared count, and a finished file triggers a draw unless the last
 * one is too recent. The length drawn last tells the next draw or wipe how many columns to blank.
 */
#include "progress_line.h"

#include <algorithm>

#include "human_size.h"

namespace deploycore::cli {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
}  // namespace

std::string ProgressText(const Progress& progress, double seconds) {
  std::string text = "Copying: " + std::to_string(progress.filesDone) + "/" +
                     std::to_string(progress.filesPlanned) + " files, " +
                     HumanSize(progress.bytesDone) + "/" + HumanSize(progress.bytesPlanned);
  if (progress.bytesDone > 0 && seconds > 0) {
    const double rate = static_cast<double>(progress.bytesDone) / seconds;
    // The counts are unsigned, so a plain difference would wrap around once more is done than was
    // planned.
    const std::uint64_t left =
        progress.bytesPlanned > progress.bytesDone ? progress.bytesPlanned - progress.bytesDone : 0;
    text += ", " + HumanRate(progress.bytesDone, seconds) + ", " +
            HumanDuration(static_cast<double>(left) / rate) + " left";
  }
  return text;
}

void ProgressLine::planned(std::uint64_t files, std::uint64_t bytes) {
  _Progress.filesPlanned += files;
  _Progress.bytesPlanned += bytes;
}

void ProgressLine::fileDone(std::uint64_t bytes) {
  if (!_Enabled) return;
  const auto now = std::chrono::steady_clock::now();
  if (!_Started) {
    _Started = true;
    _Start = now;
  }
  ++_Progress.filesDone;
  _Progress.bytesDone += bytes;
  // The counts are already updated, so a skipped draw loses nothing. With no line on screen the
  // interval does not apply, and the first file after a wipe draws at once.
  if (_Shown != 0 && now - _LastDraw < kRedrawInterval) return;
  _LastDraw = now;
  draw();
}

void ProgressLine::draw() {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - _Start;
  const std::string text = ProgressText(_Progress, elapsed.count());
  _Out << '\r' << text;
  // A shorter text would leave the tail of the old one: 40 columns after 45 get 5 spaces, then the
  // text again to put the cursor behind it.
  if (text.size() < _Shown) _Out << std::string(_Shown - text.size(), ' ') << '\r' << text;
  _Out.flush();
  _Shown = text.size();
}

void ProgressLine::clear() {
  if (_Shown == 0) return;
  _Out << '\r' << std::string(_Shown, ' ') << '\r';
  _Out.flush();
  _Shown = 0;
}

}  // namespace deploycore::cli
