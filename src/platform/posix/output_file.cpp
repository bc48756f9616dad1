#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

OutputPlace OutputPlaceAt(const std::string& native) {
  struct stat info;
  if (::lstat(native.c_str(), &info) != 0) {
    return errno == ENOENT ? OutputPlace::Nothing : OutputPlace::RegularFile;
  }
  if (S_ISREG(info.st_mode)) return OutputPlace::RegularFile;
  if (S_ISDIR(info.st_mode)) return OutputPlace::Folder;
  return OutputPlace::Other;
}

std::uint32_t WriteThrough(const std::string& native, std::string_view bytes) {
  // No O_CREAT: a link that leads nowhere fails rather than make a file
  // where it points.
  const int fd = ::open(native.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return static_cast<std::uint32_t>(errno);
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int code = written < 0 ? errno : EIO;
      ::close(fd);
      return static_cast<std::uint32_t>(code);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return ::close(fd) == 0 ? 0 : static_cast<std::uint32_t>(errno);
}

std::optional<std::string> AbsoluteNativePath(const std::string& native, std::uint32_t& error) {
  if (!native.empty() && native.front() == '/') return native;
  std::string folder(256, '\0');
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) {
      error = static_cast<std::uint32_t>(errno);
      return std::nullopt;
    }
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  if (native.empty()) return folder;
  if (folder.back() != '/') folder += '/';
  return folder + native;
}

}  // namespace platform
