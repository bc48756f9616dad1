/*
 * Runs child processes to their end, finds the path of the running executable and sets environment
 * variables. RunProgram quotes and joins its arguments, RunShellCommand wraps a text for the
 * shell, and both pass one command line to Run, which blocks until the child ends. A child that
 * could not start gives an error text, one that ran gives its exit code.
 */
#include "platform/process.h"

#include <cstdlib>

#include "platform/win32/windows_api.h"

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

/// One argument quoted the way the C runtime splits a command line again.
std::string QuotedArgument(const std::string& argument) {
  // An empty argument must be quoted too, or it would vanish from the line.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: each is doubled and one more escapes the quote,
    // so one backslash and a quote become three backslashes and a quote.
    if (c == '"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows, so trailing backslashes are doubled; otherwise the last one would
  // escape it.
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

/// "error 2: The system cannot find the file specified."
std::string ErrorText(DWORD code) {
  char buffer[512] = {};
  DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, buffer, sizeof buffer, nullptr);
  // System messages end in a line break, which would split the error text.
  while (length > 0 &&
         (buffer[length - 1] == '\r' || buffer[length - 1] == '\n' || buffer[length - 1] == ' ')) {
    --length;
  }
  std::string text = "error " + std::to_string(code);
  if (length > 0) text += ": " + std::string(buffer, length);
  return text;
}

ProcessResult Run(std::string commandLine, const std::filesystem::path& workingDir) {
  ProcessResult result;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const std::string folder = workingDir.string();
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
    result.error = ErrorText(::GetLastError());
    return result;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  result.started = true;
  result.exitCode = static_cast<int>(code);
  return result;
}

}  // namespace

ProcessResult RunProgram(const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDir) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += QuotedArgument(argument);
  }
  return Run(line, workingDir);
}

ProcessResult RunShellCommand(const std::string& commandText,
                              const std::filesystem::path& workingDir) {
  const char* shell = std::getenv("ComSpec");
  // With /s cmd strips just the outer pair of quotes, so those inside commandText survive; /d
  // skips AutoRun commands.
  return Run(QuotedArgument(shell ? shell : "cmd.exe") + " /d /s /c \"" + commandText + "\"",
             workingDir);
}

std::string ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  // A path longer than the buffer comes back cut short, filling it.
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return "";
    if (length < buffer.size()) {
      buffer.resize(length);
      return win32::TextOf(buffer);
    }
    // Doubling from 260 makes 33280 the last size tried.
    if (buffer.size() >= 32768) return "";
    buffer.resize(buffer.size() * 2);
  }
}

void SetEnvironment(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

}  // namespace platform
