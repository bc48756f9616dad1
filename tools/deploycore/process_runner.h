#pragma once

#include <filesystem>

#include "platform/process.h"
#include "project_model.h"

namespace deploycore::cli {

/// What became of a command.
using CommandResult = platform::ProcessResult;

/// Runs a command in `workingDir` and waits for it; it inherits the standard
/// streams and the environment. A list runs its program directly (found on
/// the PATH), a text runs through the system shell.
CommandResult RunCommand(const TargetCommand& command, const std::filesystem::path& workingDir);

/// Sets a variable of this process's environment, which commands inherit.
using platform::SetEnvironment;

}  // namespace deploycore::cli
