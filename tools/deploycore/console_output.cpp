#include "console_output.h"

#include "message_matcher.h"
#include "messages/message_table.h"

namespace deploycore::cli {

// Quiet is tested first and overrides the level and the other flags: even an Out line is dropped
// unless it reports an error.
bool Shows(const Verbosity& verbosity, Level level, std::string_view text, bool changed) {
  if (verbosity.quiet) return IsErrorLine(WithoutLineEnd(text));
  switch (level) {
    case Level::Out:
      return true;
    case Level::Verbose:
      return changed || verbosity.verbose || verbosity.debug;
    case Level::Debug:
      return verbosity.debug;
  }
  return false;
}

namespace {

/// Hands `text` to `write` in pieces, every "\r\n" written as "\n".
template <typename Write>
void ForEachConsolePiece(std::string_view text, Write&& write) {
  for (std::size_t lineEnd; (lineEnd = text.find("\r\n")) != std::string_view::npos;) {
    write(text.substr(0, lineEnd));
    write(std::string_view("\n"));
    text.remove_prefix(lineEnd + 2);
  }
  if (!text.empty()) write(text);
}

}  // namespace

std::string ConsoleText(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  ForEachConsolePiece(text, [&result](std::string_view piece) { result += piece; });
  return result;
}

std::string_view WithoutLineEnd(std::string_view text) {
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") {
    text.remove_suffix(2);
  } else if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  return text;
}

void ConsoleOutput::print(Level level, std::string_view text) {
  const std::string_view line = WithoutLineEnd(text);
  for (const Observer& observer : _Observers) observer(level, line);
  bool changed = _NextChanged;
  _NextChanged = false;
  if (level == Level::Verbose) {
    // A merge announces itself (message 21) in the plan phase, long before
    // its copy is told: it is shown as a change, so that a reader sees which
    // copy was merged.
    if (line.starts_with("Transform ") && MessageNumberOf(line) == kMessageTransform) {
      changed = true;
    } else if (_ByMessageNumber) {
      const int number = MessageNumberOf(line);
      changed = number == kMessageCopy || number == kMessageDelete;
    }
  }
  if (!Shows(_Verbosity, level, text, changed)) return;
  const auto write = [this, text] {
    ForEachConsolePiece(text, [this](std::string_view piece) {
      _Out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
  };
  if (_ShowThrough) {
    _ShowThrough(write);
  } else {
    write();
  }
  // Out lines are few, and one may say that the run waits for another: it
  // must show while the run waits, not when it ends.
  if (level == Level::Out) _Out.flush();
}

}  // namespace deploycore::cli
