#pragma once

#include <chrono>
#include <ostream>
#include <string_view>

namespace deploycore::cli {

/// A live one-line counter of the copy phase for a terminal: redrawn in place
/// (carriage return) at most ten times a second, wiped before any other line
/// is shown and when the run ends. Off, it does nothing at all.
class ProgressLine {
 public:
  ProgressLine(std::ostream& out, bool enabled) : _Out(out), _Enabled(enabled) {}

  /// One printed line of the library, without its line end.
  void observe(std::string_view line);
  /// Wipes the counter so that another line can be written.
  void clear();

  bool enabled() const { return _Enabled; }

 private:
  void draw();

  std::ostream& _Out;
  bool _Enabled;
  bool _Copying = false;
  int _Copied = 0;
  int _UpToDate = 0;
  int _Failed = 0;
  std::size_t _Shown = 0;  ///< length of the counter on screen, 0 when none
  std::chrono::steady_clock::time_point _LastDraw{};
};

}  // namespace deploycore::cli
