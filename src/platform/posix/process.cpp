#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/native_path.h"

extern char** environ;

namespace platform {

ProcessResult RunProgram(const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDir) {
  ProcessResult result;
  // posix_spawnp wants mutable `char*`; these copies must stay alive and unresized while `argv`
  // points into them.
  std::vector<std::string> texts = arguments;
  std::vector<char*> argv;
  for (std::string& argument : texts) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // posix_spawnp returns its error number, so errno is not consulted here.
    result.error = std::strerror(spawned);
    return result;
  }
  int status = 0;
  // A signal handler can interrupt the wait; EINTR therefore means wait again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = std::strerror(errno);
      return result;
    }
  }
  result.started = true;
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitCode = 128 + WTERMSIG(status);
  }
  return result;
}

ProcessResult RunShellCommand(const std::string& commandText,
                              const std::filesystem::path& workingDir) {
  return RunProgram({"/bin/sh", "-c", commandText}, workingDir);
}

void SetEnvironment(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

std::string ExecutablePath() {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return "";
  buffer.resize(static_cast<std::size_t>(length));
  return FromNativePath(buffer);
}

}  // namespace platform
