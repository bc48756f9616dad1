#pragma once

// The command's texts are UTF-8 on every build; on Windows the narrow path
// constructor (and a stream opened by a narrow name) would read them in the
// C runtime's code page instead.

#include <filesystem>
#include <string>
#include <string_view>

namespace deploycore::cli {

/// The path a UTF-8 text names: "Jörg/Shop.proj" => the path of that file.
inline std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

/// The UTF-8 text of a path: the inverse of PathOf.
inline std::string Utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace deploycore::cli
