#include "util/file_helpers.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/file_system.h"

namespace deploycore {

namespace {

/// Windows takes file paths of at most 259 characters (MAX_PATH less the NUL).
constexpr std::size_t kMaxPathLength = 259;
/// "~dc" + 8 hex digits + ".tmp".
constexpr std::size_t kFullTemporaryNameLength = 15;

std::uint32_t NextSerial() {
  static std::uint32_t serial = std::random_device{}();
  serial = serial * 1664525u + 1013904223u;
  return serial;
}

std::string Hex(std::uint32_t value, std::size_t digits) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return std::string(text + 8 - digits, digits);
}

/// A name beside `target` that nothing holds yet. It is short, and shrinks
/// to "~" + a few hex digits near the path limit, so that the temporary file
/// fits wherever the target itself fits.
std::string TemporaryPathBeside(const std::string& target, platform::FileSystem& fileSystem) {
  const std::size_t split = target.rfind('\\');
  const std::string folder =
      split == std::string::npos ? std::string() : target.substr(0, split + 1);
  const std::size_t nameLength = target.size() - folder.size();
  const std::size_t room =
      std::max(folder.size() < kMaxPathLength ? kMaxPathLength - folder.size() : 0, nameLength);
  std::string candidate;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::uint32_t serial = NextSerial();
    if (room >= kFullTemporaryNameLength) {
      candidate = folder + "~dc" + Hex(serial, 8) + ".tmp";
    } else {
      candidate = folder + "~" + Hex(serial, std::clamp<std::size_t>(room, 2, 9) - 1);
    }
    if (fileSystem.attributes(candidate).empty()) break;
  }
  return candidate;
}

/// Removes a temporary file after the failed step whose error code it gives.
std::uint32_t Discard(platform::FileSystem& fileSystem, const std::string& temporary) {
  const std::uint32_t error = fileSystem.lastError();
  fileSystem.deleteFile(temporary);
  return error;
}

}  // namespace

std::uint32_t CopyFile(const std::string& source, const std::string& target) {
  platform::FileSystem& fileSystem = platform::CurrentFileSystem();
  const std::string temporary = TemporaryPathBeside(target, fileSystem);
  if (!fileSystem.copyFile(source, temporary) || !fileSystem.moveFileReplacing(temporary, target)) {
    return Discard(fileSystem, temporary);
  }
  return 0;
}

std::optional<std::string> ReadFile(const std::string& path, std::uint32_t& error) {
  platform::FileSystem& fileSystem = platform::CurrentFileSystem();
  std::optional<std::string> content = fileSystem.readFile(path);
  error = content ? 0 : fileSystem.lastError();
  return content;
}

bool WriteFile(const std::string& path, const std::string& text, std::uint32_t& error) {
  platform::FileSystem& fileSystem = platform::CurrentFileSystem();
  const std::string temporary = TemporaryPathBeside(path, fileSystem);
  if (!fileSystem.writeFile(temporary, text) || !fileSystem.moveFileReplacing(temporary, path)) {
    error = Discard(fileSystem, temporary);
    return false;
  }
  error = 0;
  return true;
}

}  // namespace deploycore
