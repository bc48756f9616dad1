#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace deploycore::cli {

/// One finding of `deploycore check`: the file it is about (as shown), the
/// line and column it points to (0 when it points at the whole file) and what
/// is wrong.
struct CheckWarning {
  std::string file;
  std::size_t line = 0;
  std::size_t column = 0;
  std::string text;
  /// Found in the files rather than in the deploy file's text (a pattern that
  /// matches no file, a deploy rule that finds none, a transform file): a
  /// publication shows these after its run.
  bool aboutFiles = false;
};

using CheckWarnings = std::vector<CheckWarning>;

/// "FILE:LINE:COLUMN: warning: TEXT", or "FILE: warning: TEXT" for the whole file.
std::string FormatWarning(const CheckWarning& warning);

}  // namespace deploycore::cli
