#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

/// What became of a process.
struct ProcessResult {
  bool started = false;  ///< false: it could not be started (`error` says why)
  int exitCode = 0;      ///< its exit code; 128 + the signal's number when a signal ended it
  std::string error;
};

/// Runs the program `arguments[0]` (found on the PATH) with `arguments` in
/// `workingDir` and waits for it; it inherits the standard streams and the
/// environment. `arguments` is not empty.
ProcessResult RunProgram(const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDir);

/// Runs `commandText` through the system shell (/bin/sh -c; on Windows
/// %ComSpec%, else cmd.exe, with /d /s /c) the same way.
ProcessResult RunShellCommand(const std::string& commandText,
                              const std::filesystem::path& workingDir);

/// The full path of the running executable, as a library path text (the
/// host's program where the library runs inside a host); empty when the
/// system cannot tell it.
std::string ExecutablePath();

/// Sets a variable of this process's environment, which the processes it runs inherit.
void SetEnvironment(const std::string& name, const std::string& value);

}  // namespace platform
