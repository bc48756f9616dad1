#include "command_files.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/output_file.h"
#include "utf8_path.h"
#include "util/file_helpers.h"

namespace deploycore::cli {

std::optional<std::string> ReadInputFile(const std::string& given, std::string& reason) {
  std::error_code failure;
  const std::filesystem::file_status status = std::filesystem::status(PathOf(given), failure);
  if (!failure && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    reason = std::filesystem::is_directory(status) ? "it is a folder"
                                                   : "it is not a regular file (a device, a pipe "
                                                     "or a socket)";
    return std::nullopt;
  }
  if (status.type() == std::filesystem::file_type::not_found) {
    reason = "no such file";
    return std::nullopt;
  }
  std::ifstream in(PathOf(given), std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    reason = "it can not be read";
    return std::nullopt;
  }
  return text.str();
}

std::optional<std::string> WriteOutputFile(const std::string& given, const std::string& text) {
  platform::FileSystem& fileSystem = platform::NativeFileSystem();
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(given, failure);
  if (failure) return failure.message();
  const std::string native = absolute.string();
  // Judged again when another program changes the place between the look
  // and the move; a place that keeps changing fails.
  constexpr int kLooks = 3;
  std::uint32_t error = 0;
  for (int look = 0; look < kLooks; ++look) {
    platform::OutputTarget target(native);
    if (target.place() == platform::OutputPlace::Other) {
      error = target.writeThrough(text);
      break;
    }
    if (WriteWholeFile(fileSystem, platform::FromNativePath(native), text, error,
                       [&target](const std::string& temporary) {
                         return target.moveIn(platform::ToNativePath(temporary));
                       })) {
      return std::nullopt;
    }
    if (error != platform::ChangedOutputError()) break;
  }
  if (error == 0) return std::nullopt;
  return fileSystem.errorText(error);
}

}  // namespace deploycore::cli
