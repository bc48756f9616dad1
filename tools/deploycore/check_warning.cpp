#include "check_warning.h"

namespace deploycore::cli {

std::string FormatWarning(const CheckWarning& warning) {
  // Appended piece by piece: GCC 12 at -O3 takes the chain of + for an overlapping copy.
  std::string line = warning.file;
  if (warning.line > 0) {
    line += ':';
    line += std::to_string(warning.line);
    line += ':';
    line += std::to_string(warning.column);
  }
  line += ": ";
  line += SeverityName(warning.severity);
  if (!warning.code.empty()) {
    line += '[';
    line += warning.code;
    line += ']';
  }
  line += ": ";
  line += warning.text;
  return line;
}

std::string_view SeverityName(Severity severity) {
  return severity == Severity::Error ? "error" : "warning";
}

}  // namespace deploycore::cli
