#include "progress_line.h"

#include <string>

#include "message_matcher.h"

namespace deploycore::cli {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kCopyPhaseStarts = 18;
}  // namespace

void ProgressLine::observe(std::string_view line) {
  if (!_Enabled) return;
  const int number = MessageNumberOf(line);
  if (number == kCopyPhaseStarts) _Copying = true;
  if (!_Copying) return;
  switch (number) {
    case 1:
      ++_Copied;
      break;
    case 29:
      ++_UpToDate;
      break;
    case 2:
    case 5:
      ++_Failed;
      break;
    default:
      return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (_Shown != 0 && now - _LastDraw < kRedrawInterval) return;
  _LastDraw = now;
  draw();
}

void ProgressLine::draw() {
  const std::string text = "Copying: " + std::to_string(_Copied + _UpToDate + _Failed) + " done (" +
                           std::to_string(_Copied) + " copied, " + std::to_string(_UpToDate) +
                           " up to date, " + std::to_string(_Failed) + " failed)";
  _Out << '\r' << text;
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
