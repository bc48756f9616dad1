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

}  // namespace deploycore::cli
