#include "progress_line.h"

#include <algorithm>

#include "human_size.h"

namespace deploycore::cli {

namespace {

/// How often the thread looks, and how often each mode redraws at most.
constexpr auto kTick = std::chrono::milliseconds(50);
constexpr auto kLiveInterval = std::chrono::milliseconds(250);
constexpr auto kPlainInterval = std::chrono::seconds(2);
/// A rate over less time than this says nothing (the first chunks land in
/// the page cache at memory speed).
constexpr double kMeaningfulSeconds = 1.0;

}  // namespace

std::string ProgressText(const Progress& progress, double seconds) {
  std::string text = "Copying: " + std::to_string(progress.filesDone) + "/" +
                     std::to_string(progress.filesPlanned) + " files, " +
                     HumanSize(progress.bytesDone) + "/" + HumanSize(progress.bytesPlanned);
  if (progress.bytesDone > 0 && seconds >= kMeaningfulSeconds) {
    const double rate = static_cast<double>(progress.bytesDone) / seconds;
    const std::uint64_t left =
        progress.bytesPlanned > progress.bytesDone ? progress.bytesPlanned - progress.bytesDone : 0;
    text += ", " + HumanRate(progress.bytesDone, seconds) + ", " +
            HumanDuration(static_cast<double>(left) / rate) + " left";
  }
  return text;
}

ProgressLine::ProgressLine(std::ostream& out, Mode mode, CopiedBytes copiedBytes, bool ticking,
                           unsigned columns)
    : _Out(out), _Mode(mode), _CopiedBytes(std::move(copiedBytes)), _Columns(columns) {
  if (_CopiedBytes) _CopiedAtStart = _CopiedBytes();
  if (_Mode != Mode::Off && ticking) _Ticker = std::thread([this] { run(); });
}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::planned(std::uint64_t files, std::uint64_t bytes) {
  const std::lock_guard<std::mutex> lock(_Lock);
  _Told.filesPlanned += files;
  _Told.bytesPlanned += bytes;
}

void ProgressLine::fileDone(std::uint64_t bytes) {
  if (_Mode == Mode::Off) return;
  const bool first = [&] {
    const std::lock_guard<std::mutex> lock(_Lock);
    ++_Told.filesDone;
    _Told.bytesDone += bytes;
    return !_Begun.has_value();
  }();
  // Shown as soon as the copies begin, then as often as the mode allows.
  if (first) tick(Clock::now());
}

Progress ProgressLine::current() const {
  Progress progress = _Told;
  if (_CopiedBytes) {
    const std::uint64_t chunks = _CopiedBytes() - _CopiedAtStart;
    // The chunks of the copies in progress, or the whole files told (a
    // merged document is written, not copied; a dry run copies nothing).
    progress.bytesDone = std::max(progress.bytesDone, chunks);
  }
  return progress;
}

bool ProgressLine::begun() const {
  return _Told.filesDone > 0 || (_CopiedBytes && _CopiedBytes() != _CopiedAtStart);
}

void ProgressLine::tick(Clock::time_point now) {
  const std::lock_guard<std::mutex> lock(_Lock);
  if (_Mode == Mode::Off || _Finished) return;
  if (!_Begun) {
    if (!begun()) return;
    _Begun = now;
  }
  const auto interval =
      _Mode == Mode::Live ? Clock::duration(kLiveInterval) : Clock::duration(kPlainInterval);
  if (_LastDraw && now - *_LastDraw < interval) return;
  _LastDraw = now;
  const std::chrono::duration<double> copying = now - *_Begun;
  const std::string text = ProgressText(current(), copying.count());
  if (_Mode == Mode::Live) {
    // A line that wraps cannot be drawn again in place: cut to the width
    // (the text is ASCII), leaving the last column free.
    drawLive(_Columns > 1 && text.size() >= _Columns ? text.substr(0, _Columns - 1) : text);
  } else {
    _Out << text << '\n';
    _Out.flush();
  }
}

void ProgressLine::around(const std::function<void()>& write) {
  const std::lock_guard<std::mutex> lock(_Lock);
  const std::string shown = _Shown;
  wipe();
  write();
  if (!shown.empty()) drawLive(shown);
}

void ProgressLine::drawLive(const std::string& text) {
  _Out << '\r' << text;
  if (text.size() < _Shown.size())
    _Out << std::string(_Shown.size() - text.size(), ' ') << '\r' << text;
  _Out.flush();
  _Shown = text;
}

void ProgressLine::wipe() {
  if (_Shown.empty()) return;
  _Out << '\r' << std::string(_Shown.size(), ' ') << '\r';
  _Out.flush();
  _Shown.clear();
}

void ProgressLine::finish() {
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    _Finished = true;
    wipe();
  }
  _Wake.notify_all();
  if (_Ticker.joinable()) _Ticker.join();
}

void ProgressLine::run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(_Lock);
      if (_Wake.wait_for(lock, kTick, [this] { return _Finished; })) return;
    }
    tick(Clock::now());
  }
}

}  // namespace deploycore::cli
