#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace deploycore::cli {

/// How much a finding of `deploycore check` weighs.
enum class Severity {
  Warning,  ///< publishing goes on as the deploy file says, which is likely not what was meant
  Error,    ///< publishing stops, or fails for a file, on it
};

/// One finding of `deploycore check`: the file it is about (as shown), the
/// line and column it points to (0 when it points at the whole file), what
/// is wrong, how much it weighs and its code (a short name that stays the
/// same from one version to the next, by which it can be silenced).
struct CheckWarning {
  std::string file;
  std::size_t line = 0;
  std::size_t column = 0;
  std::string text;
  /// Found in the files rather than in the deploy file's text (a pattern that
  /// matches no file, a deploy rule that finds none, a transform file): a
  /// publication shows these after its run.
  bool aboutFiles = false;
  std::string code;
  Severity severity = Severity::Warning;
};

using CheckWarnings = std::vector<CheckWarning>;

/// "FILE:LINE:COLUMN: warning[CODE]: TEXT" ("error[CODE]" for an error), or
/// "FILE: warning[CODE]: TEXT" for the whole file.
std::string FormatWarning(const CheckWarning& warning);

/// "warning" or "error".
std::string_view SeverityName(Severity severity);

/// True when one of the findings is an error.
bool HasErrors(const CheckWarnings& warnings);

/// The codes of the findings, with what they are about; for the
/// documentation's list and its test.
struct FindingCode {
  std::string_view code;
  Severity severity;
  std::string_view about;
};
const std::vector<FindingCode>& FindingCodes();

}  // namespace deploycore::cli
