#pragma once

#include <string>
#include <string_view>

#include "check/finding.h"

namespace deploycore::cli {

/// The findings of `deploycore check` are the library's check's.
using check::FindingCode;
using check::FindingCodes;
using check::HasErrors;
using check::IsFindingCode;
using check::Severity;
using CheckWarning = check::Finding;
using CheckWarnings = check::Findings;

/// "FILE:LINE:COLUMN: warning[CODE]: TEXT" ("error[CODE]" for an error), or
/// "FILE: warning[CODE]: TEXT" for the whole file.
std::string FormatWarning(const CheckWarning& warning);

/// "warning" or "error".
std::string_view SeverityName(Severity severity);

}  // namespace deploycore::cli
