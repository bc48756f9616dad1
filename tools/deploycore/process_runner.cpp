/*
 * Runs a target's command through the system shell when its argument list is empty, otherwise
 * directly.
 */
#include "process_runner.h"

namespace deploycore::cli {

CommandResult RunCommand(const TargetCommand& command, const std::filesystem::path& workingDir) {
  return command.usesShell() ? platform::RunShellCommand(command.shellText, workingDir)
                             : platform::RunProgram(command.arguments, workingDir);
}

}  // namespace deploycore::cli
