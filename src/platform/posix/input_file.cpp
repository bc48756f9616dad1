/*
 * Opens a file by its native path and returns either its whole content or one reason why there is
 * none. The kind of file is judged on the open descriptor, so the file that is checked is the file
 * that is read. Links are followed, and only a regular file is read.
 */
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

InputFile ReadInputFile(const std::string& native) {
  // O_NONBLOCK: opening a pipe without a writer would wait for one.
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // ENOTDIR means that a step before the last is no folder, so nothing can stand at the path.
    if (errno == ENOENT || errno == ENOTDIR) return {std::nullopt, InputProblem::NoSuchFile};
    struct stat info;
    // Some things cannot be opened at all, a socket for one; stat still tells their kind, so they
    // are not reported as merely unreadable.
    if (::stat(native.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      return {std::nullopt,
              S_ISDIR(info.st_mode) ? InputProblem::Folder : InputProblem::NotRegularFile};
    }
    return {std::nullopt, InputProblem::Unreadable};
  }
  struct stat info;
  InputFile file;
  if (::fstat(fd, &info) != 0) {
    file.problem = InputProblem::Unreadable;
  } else if (!S_ISREG(info.st_mode)) {
    file.problem = S_ISDIR(info.st_mode) ? InputProblem::Folder : InputProblem::NotRegularFile;
  } else {
    std::string bytes;
    // The size is only a hint for the reservation: the loop reads to the end, so a file that grew
    // or lists size 0 is still read whole.
    if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        file.problem = InputProblem::Unreadable;
        break;
      }
      if (got == 0) {
        // Set only at the end of the file, so a read that fails midway yields no partial content.
        file.bytes = std::move(bytes);
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return file;
}

}  // namespace platform
