#pragma once

#include <filesystem>
#include <string>

#include "project_model.h"

namespace deploycore::cli {

/// What became of a command.
struct CommandResult {
  bool started = false;  ///< false: it could not be started (`error` says why)
  int exitCode = 0;      ///< its exit code; 128 + the signal's number when a signal ended it
  std::string error;
};

/// Runs a command in `workingDir` and waits for it; it inherits the standard
/// streams and the environment. A list runs its program directly (found on
/// the PATH), a text runs through the system shell.
CommandResult RunCommand(const TargetCommand& command, const std::filesystem::path& workingDir);

/// Sets a variable of this process's environment, which commands inherit.
void SetEnvironment(const std::string& name, const std::string& value);

}  // namespace deploycore::cli
