#include "platform/file_lock.h"

#include "platform/win32/windows_api.h"

namespace platform {

namespace {

/// LockFileEx on the file's first byte: the lock ends with the handle, and
/// with the process however it ends.
class HeldFileLock final : public FileLock {
 public:
  explicit HeldFileLock(HANDLE handle) : _Handle(handle) {}
  ~HeldFileLock() override { ::CloseHandle(_Handle); }
  HeldFileLock(const HeldFileLock&) = delete;
  HeldFileLock& operator=(const HeldFileLock&) = delete;

 private:
  HANDLE _Handle;
};

}  // namespace

std::unique_ptr<FileLock> LockNativeFile(const std::string& native, bool& busy,
                                         std::uint32_t& error) {
  busy = false;
  error = 0;
  // A reparse point at the name is opened itself, and refused below.
  const HANDLE handle =
      ::CreateFileA(native.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = ERROR_CANT_ACCESS_FILE;
    ::CloseHandle(handle);
    return nullptr;
  }
  OVERLAPPED at{};
  if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    error = ::GetLastError();
    busy = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
    ::CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<HeldFileLock>(handle);
}

}  // namespace platform
