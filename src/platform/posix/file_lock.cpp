#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

/// flock: the lock belongs to the open file, so it ends with its descriptor,
/// and with the process however it ends.
class HeldFileLock final : public FileLock {
 public:
  explicit HeldFileLock(int fd) : _Fd(fd) {}
  ~HeldFileLock() override { ::close(_Fd); }
  HeldFileLock(const HeldFileLock&) = delete;
  HeldFileLock& operator=(const HeldFileLock&) = delete;

 private:
  int _Fd;
};

}  // namespace

std::unique_ptr<FileLock> LockNativeFile(const std::string& native, bool& busy,
                                         std::uint32_t& error) {
  busy = false;
  error = 0;
  int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
  // Another user's lock file (made with their umask) is locked all the same:
  // flock needs no right to write.
  if (fd < 0 && errno == EACCES) fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = static_cast<std::uint32_t>(errno);
    return nullptr;
  }
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int code = errno;
    ::close(fd);
    busy = code == EWOULDBLOCK;
    error = static_cast<std::uint32_t>(code);
    return nullptr;
  }
  return std::make_unique<HeldFileLock>(fd);
}

}  // namespace platform
