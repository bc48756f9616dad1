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
  line += ": warning: ";
  line += warning.text;
  return line;
}

}  // namespace deploycore::cli
