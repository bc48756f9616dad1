#include "platform/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

namespace {

#ifndef RENAME_NOREPLACE
constexpr unsigned kRenameNoReplace = 1u << 0;
constexpr unsigned kRenameExchange = 1u << 1;
#else
constexpr unsigned kRenameNoReplace = RENAME_NOREPLACE;
constexpr unsigned kRenameExchange = RENAME_EXCHANGE;
#endif

/// renameat2 through the system call: older C libraries lack the wrapper.
int Rename2(const std::string& from, const std::string& to, unsigned flags) {
#ifdef SYS_renameat2
  return static_cast<int>(
      ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags));
#else
  (void)from;
  (void)to;
  (void)flags;
  errno = ENOSYS;
  return -1;
#endif
}

/// The file system takes no such rename (an old kernel, some network and
/// FUSE file systems).
bool Unsupported(int code) { return code == EINVAL || code == ENOSYS || code == ENOTSUP; }

OutputPlace PlaceOf(mode_t mode) {
  if (S_ISREG(mode)) return OutputPlace::RegularFile;
  if (S_ISDIR(mode)) return OutputPlace::Folder;
  return OutputPlace::Other;
}

}  // namespace

OutputTarget::OutputTarget(const std::string& native) : _Native(native) {
  // No O_CREAT: nothing is made here; a link that leads nowhere fails rather
  // than make a file where it points. No O_TRUNC: a regular file found here
  // is replaced, not written.
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(native.c_str(), kFlags | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    // A link: written through to what it leads to, as it leads now.
    _Place = OutputPlace::Other;
    fd = ::open(native.c_str(), kFlags);
    if (fd < 0) {
      _OpenError = static_cast<std::uint32_t>(errno);
    } else {
      _Handle = fd;
    }
    return;
  }
  struct stat info;
  if (fd >= 0) {
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
      _Place = OutputPlace::Other;
      _Handle = fd;
      return;
    }
    ::close(fd);
    _Place = OutputPlace::RegularFile;
    return;
  }
  const int code = errno;
  if (code == ENOENT) return;
  // Not opened for writing (a read-only file, a folder, a socket): judged by
  // its own entry.
  if (::lstat(native.c_str(), &info) != 0) {
    _Place = errno == ENOENT ? OutputPlace::Nothing : OutputPlace::RegularFile;
    return;
  }
  _Place = PlaceOf(info.st_mode);
  _OpenError = static_cast<std::uint32_t>(code);
}

OutputTarget::~OutputTarget() {
  if (_Handle >= 0) ::close(static_cast<int>(_Handle));
}

std::uint32_t OutputTarget::writeThrough(std::string_view bytes) {
  if (_Handle < 0) return _OpenError != 0 ? _OpenError : static_cast<std::uint32_t>(EBADF);
  const int fd = static_cast<int>(_Handle);
  _Handle = -1;
  // A file behind a link is emptied first; a device or pipe has no length.
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
    const int code = errno;
    ::close(fd);
    return static_cast<std::uint32_t>(code);
  }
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

std::uint32_t OutputTarget::moveIn(const std::string& temporary) {
  if (_Place == OutputPlace::Nothing) {
    if (Rename2(temporary, _Native, kRenameNoReplace) == 0) return 0;
    if (errno == EEXIST) return ChangedOutputError();
    if (!Unsupported(errno)) return static_cast<std::uint32_t>(errno);
    // A second name never replaces what stands at it either.
    if (::link(temporary.c_str(), _Native.c_str()) == 0) {
      ::unlink(temporary.c_str());
      return 0;
    }
    if (errno == EEXIST) return ChangedOutputError();
    // A file system without hard links: the plain move, after a last look.
    struct stat info;
    if (::lstat(_Native.c_str(), &info) == 0) return ChangedOutputError();
    return ::rename(temporary.c_str(), _Native.c_str()) == 0 ? 0
                                                             : static_cast<std::uint32_t>(errno);
  }
  // A folder is never replaced, as a plain move onto one says.
  if (_Place == OutputPlace::Folder) return static_cast<std::uint32_t>(EISDIR);
  if (_Place != OutputPlace::RegularFile) return ChangedOutputError();
  // The two names swap what they hold in one step; what came from the place
  // is then looked at: a regular file goes, anything else is swapped back.
  if (Rename2(temporary, _Native, kRenameExchange) == 0) {
    struct stat info;
    if (::lstat(temporary.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      ::unlink(temporary.c_str());
      return 0;
    }
    if (Rename2(temporary, _Native, kRenameExchange) != 0) {
      return static_cast<std::uint32_t>(errno);
    }
    return ChangedOutputError();
  }
  if (errno == ENOENT) {
    // Gone meanwhile: the place is taken only while nothing stands there.
    struct stat info;
    if (::lstat(temporary.c_str(), &info) != 0) return static_cast<std::uint32_t>(errno);
    _Place = OutputPlace::Nothing;
    return moveIn(temporary);
  }
  if (!Unsupported(errno)) return static_cast<std::uint32_t>(errno);
  struct stat info;
  if (::lstat(_Native.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return ChangedOutputError();
  return ::rename(temporary.c_str(), _Native.c_str()) == 0 ? 0 : static_cast<std::uint32_t>(errno);
}

std::uint32_t ChangedOutputError() { return static_cast<std::uint32_t>(EAGAIN); }

}  // namespace platform
