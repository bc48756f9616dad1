#include "platform/output_file.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

// A device (NUL, CON, a named pipe) is told from a file by the type of the
// handle it opens to: only files and folders are disk files.
OutputPlace OutputPlaceAt(const std::string& native) {
  const HANDLE handle = ::CreateFileA(
      native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? OutputPlace::Nothing : OutputPlace::RegularFile;
  }
  OutputPlace place = OutputPlace::Other;
  BY_HANDLE_FILE_INFORMATION information;
  if (::GetFileType(handle) == FILE_TYPE_DISK &&
      ::GetFileInformationByHandle(handle, &information)) {
    const DWORD flags = information.dwFileAttributes;
    place = (flags & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? OutputPlace::Other
            : (flags & FILE_ATTRIBUTE_DIRECTORY) != 0   ? OutputPlace::Folder
                                                        : OutputPlace::RegularFile;
  }
  ::CloseHandle(handle);
  return place;
}

std::uint32_t WriteThrough(const std::string& native, std::string_view bytes) {
  const HANDLE handle =
      ::CreateFileA(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ::GetLastError();
  DWORD error = 0;
  // A file behind a link is emptied first; a device has no end to set.
  if (::GetFileType(handle) == FILE_TYPE_DISK && !::SetEndOfFile(handle)) error = ::GetLastError();
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (error == 0 && left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(handle, data, chunk, &written, nullptr)) {
      error = ::GetLastError();
    } else if (written == 0) {
      error = ERROR_WRITE_FAULT;
    }
    data += written;
    left -= written;
  }
  if (!::CloseHandle(handle) && error == 0) error = ::GetLastError();
  return error;
}

std::optional<std::string> AbsoluteNativePath(const std::string& native, std::uint32_t& error) {
  const std::wstring wide = win32::WideOf(native);
  std::wstring full(wide.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) {
      error = ::GetLastError();
      return std::nullopt;
    }
    if (length < full.size()) {
      full.resize(length);
      return win32::TextOf(full);
    }
    full.resize(length);
  }
}

}  // namespace platform
