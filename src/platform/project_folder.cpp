#include "platform/project_folder.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace platform {

std::string FullProjectFolder(std::string_view nativeFolder) {
#if defined(_WIN32)
  return std::string(nativeFolder);
#else
  // A blank text names no folder, here or anywhere: the run says so.
  const bool blank = nativeFolder.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (blank || nativeFolder.front() == '/') return std::string(nativeFolder);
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
