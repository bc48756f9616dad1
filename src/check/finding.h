#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace deploycore::check {

/// How much a finding of a deploy file's check weighs.
enum class Severity {
  Warning,  ///< publishing goes on as the deploy file says, which is likely not what was meant
  Error,    ///< publishing stops, or fails for a file, on it
};

/// One finding of the check: the file it is about (as shown), the line and
/// column it points to (0 when it points at the whole file), what is wrong,
/// how much it weighs and its code (a short name that stays the same from one
/// version to the next, by which it can be silenced).
struct Finding {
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

  bool operator==(const Finding&) const = default;
};

using Findings = std::vector<Finding>;

/// True when one of the findings is an error.
bool HasErrors(const Findings& findings);

/// The codes of the findings, with what they are about; for the
/// documentation's list and its test.
struct FindingCode {
  std::string_view code;
  Severity severity;
  std::string_view about;
};
const std::vector<FindingCode>& FindingCodes();

/// True when `code` is the code of a finding (FindingCodes).
bool IsFindingCode(std::string_view code);

}  // namespace deploycore::check
