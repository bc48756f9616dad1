#include "console_output.h"

#include "message_matcher.h"

namespace deploycore::cli {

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

std::string ConsoleText(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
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
  if (_ByMessageNumber && level == Level::Verbose) {
    const int number = MessageNumberOf(line);
    changed = number == 1 || number == 20;
  }
  if (!Shows(_Verbosity, level, text, changed)) return;
  if (_BeforeShow) _BeforeShow();
  _Out << ConsoleText(text);
}

}  // namespace deploycore::cli
