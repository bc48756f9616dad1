#include "platform/project_folder.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>

#include "platform/win32/wide_text.h"
#endif

namespace platform {

std::string FullProjectFolder(std::string_view nativeFolder) {
  // A blank text names no folder, here or anywhere: the run says so.
  const bool blank = nativeFolder.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (blank) return std::string(nativeFolder);
#if defined(_WIN32)
  // Rooted (\x, \\server) and fully qualified (C:\x) folders stand as they
  // are; a relative one (x, C:x) is resolved as the system resolves it.
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  const bool driveLetter = nativeFolder.size() >= 2 && nativeFolder[1] == ':';
  if (separator(nativeFolder.front()) ||
      (driveLetter && nativeFolder.size() >= 3 && separator(nativeFolder[2]))) {
    return std::string(nativeFolder);
  }
  // The folder is a library text (UTF-8): the wide call resolves names in
  // any script and of any length.
  const std::wstring given = win32::WideOf(nativeFolder);
  std::wstring full(MAX_PATH, L'\0');
  DWORD length =
      GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return std::string(nativeFolder);
  full.resize(length);
  return win32::TextOf(full);
#else
  if (nativeFolder.front() == '/') return std::string(nativeFolder);
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error || current.empty()) return std::string(nativeFolder);
  // proj, ./proj and sub/../proj name one folder: the paths the run prints
  // are made from this text.
  return (current / std::filesystem::path(nativeFolder)).lexically_normal().string();
#endif
}

bool IsNotFoundError(std::uint32_t code) {
#if defined(_WIN32)
  return code == 2 || code == 3;  // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
#else
  return code == ENOENT;
#endif
}

}  // namespace platform
