#include "check_warning.h"

namespace deploycore::cli {

std::string FormatWarning(const CheckWarning& warning) {
  std::string place = warning.file;
  if (warning.line > 0) {
    place += ":" + std::to_string(warning.line) + ":" + std::to_string(warning.column);
  }
  return place + ": warning: " + warning.text;
}

}  // namespace deploycore::cli
