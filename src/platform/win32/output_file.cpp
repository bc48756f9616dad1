#include "platform/output_file.h"

#include "platform/win32/windows_api.h"

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

/// Wine follows a link whether FILE_FLAG_OPEN_REPARSE_POINT is given or not,
/// and a handle it opens through one does not tell it; the attributes of the
/// path do.
bool HandlesFollowLinks() {
  static const bool wine =
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

bool NamesLink(const std::wstring& path) {
  const DWORD flags = ::GetFileAttributesW(path.c_str());
  return flags != INVALID_FILE_ATTRIBUTES && (flags & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

/// What the handle `handle`, opened at `path` as itself, is: a device (NUL,
/// CON, a named pipe) is told from a file by its type, as only files and
/// folders are disk files.
OutputPlace PlaceOf(HANDLE handle, const std::wstring& path) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return OutputPlace::Other;
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(handle, &information)) return OutputPlace::Other;
  const DWORD flags = information.dwFileAttributes;
  if ((flags & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return OutputPlace::Other;
  if (HandlesFollowLinks() && NamesLink(path)) return OutputPlace::Other;
  return (flags & FILE_ATTRIBUTE_DIRECTORY) != 0 ? OutputPlace::Folder : OutputPlace::RegularFile;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

OutputTarget::OutputTarget(const std::string& native) : _Native(native) {
  const std::wstring path = win32::LongPathOf(native);
  // Devices keep their own names (NUL, CON, \\.\pipe\...): the long form
  // would make them files.
  const std::wstring given = win32::WideOf(native);
  const std::wstring& opened =
      path.empty() || ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? given : path;
  const HANDLE handle =
      ::CreateFileW(opened.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return;
    // Not opened for writing (a read-only file, a folder): judged by its
    // attributes.
    const DWORD flags = ::GetFileAttributesW(opened.c_str());
    if (flags == INVALID_FILE_ATTRIBUTES) {
      _Place = ::GetLastError() == ERROR_FILE_NOT_FOUND ? OutputPlace::Nothing
                                                        : OutputPlace::RegularFile;
      return;
    }
    _Place = (flags & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? OutputPlace::Other
             : (flags & FILE_ATTRIBUTE_DIRECTORY) != 0   ? OutputPlace::Folder
                                                         : OutputPlace::RegularFile;
    _OpenError = error;
    return;
  }
  _Place = PlaceOf(handle, opened);
  if (_Place != OutputPlace::Other) {
    ::CloseHandle(handle);
    return;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!HandlesFollowLinks() && ::GetFileType(handle) == FILE_TYPE_DISK &&
      ::GetFileInformationByHandle(handle, &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // The link itself was opened: its file gets the bytes, as it leads now.
    ::CloseHandle(handle);
    const HANDLE through = ::CreateFileW(opened.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (through == INVALID_HANDLE_VALUE) {
      _OpenError = ::GetLastError();
      return;
    }
    _Handle = reinterpret_cast<std::intptr_t>(through);
    return;
  }
  _Handle = reinterpret_cast<std::intptr_t>(handle);
}

OutputTarget::~OutputTarget() {
  if (_Handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(_Handle));
}

std::uint32_t OutputTarget::writeThrough(std::string_view bytes) {
  if (_Handle == -1) return _OpenError != 0 ? _OpenError : ERROR_INVALID_HANDLE;
  const HANDLE handle = reinterpret_cast<HANDLE>(_Handle);
  _Handle = -1;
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

std::uint32_t OutputTarget::moveIn(const std::string& temporary) {
  const std::wstring from = win32::LongPathOf(temporary);
  const std::wstring to = win32::LongPathOf(_Native);
  if (from.empty() || to.empty()) return ::GetLastError();
  if (_Place == OutputPlace::Nothing) {
    // Without MOVEFILE_REPLACE_EXISTING: whatever was put there meanwhile
    // stays.
    if (::MoveFileExW(from.c_str(), to.c_str(), 0)) return 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? ChangedOutputError()
                                                                       : error;
  }
  // A folder is never replaced, as a plain move onto one says.
  if (_Place == OutputPlace::Folder) return ERROR_ACCESS_DENIED;
  if (_Place != OutputPlace::RegularFile) return ChangedOutputError();
  // Looked at again as itself just before the move, which replaces only a
  // name: what stands there must still be a plain file.
  const HANDLE handle =
      ::CreateFileW(to.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return error;
    _Place = OutputPlace::Nothing;
    return moveIn(temporary);
  }
  const OutputPlace now = PlaceOf(handle, to);
  ::CloseHandle(handle);
  if (now != OutputPlace::RegularFile) return ChangedOutputError();
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : ::GetLastError();
}

std::uint32_t ChangedOutputError() { return ERROR_SHARING_VIOLATION; }

}  // namespace platform
