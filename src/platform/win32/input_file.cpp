#include "platform/input_file.h"

#include "platform/win32/windows_api.h"

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

/// A short path as it is (a device such as NUL stays one), a long one in the
/// form that is not held to MAX_PATH.
std::wstring SystemPathOf(const std::string& native) {
  return native.size() < MAX_PATH ? win32::WideOf(native) : win32::LongPathOf(native);
}

}  // namespace

InputFile ReadInputFile(const std::string& native) {
  const std::wstring path = SystemPathOf(native);
  if (path.empty()) return {std::nullopt, InputProblem::NoSuchFile};
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it is told as one.
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return {std::nullopt, InputProblem::NoSuchFile};
    }
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return {std::nullopt, InputProblem::Folder};
    }
    return {std::nullopt, InputProblem::Unreadable};
  }
  InputFile file;
  BY_HANDLE_FILE_INFORMATION information;
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    file.problem = InputProblem::NotRegularFile;
  } else if (!::GetFileInformationByHandle(handle, &information)) {
    file.problem = InputProblem::Unreadable;
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    file.problem = InputProblem::Folder;
  } else {
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
        file.problem = InputProblem::Unreadable;
        break;
      }
      if (got == 0) {
        file.bytes = std::move(bytes);
        break;
      }
      bytes.append(buffer, got);
    }
  }
  ::CloseHandle(handle);
  return file;
}

}  // namespace platform
