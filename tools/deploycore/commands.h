#pragma once

#include <ostream>

#include "command_line.h"

namespace deploycore::cli {

/// The subcommands; each returns the command's exit code. Library lines and
/// the command's own results go to `out`, the command's errors to `err`.
int RunPublish(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunTargetStep(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunCheck(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunTargets(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunTransform(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace deploycore::cli
