/*
 * Converts path and message texts by swapping separators one byte for one, so lengths never
 * change. The library-to-host conversions share Replaced, which returns a plain copy on Windows;
 * NativeSeparators rewrites on both systems.
 */
#include "platform/native_path.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace platform {

namespace {
std::string Replaced(std::string_view text, char from, char to) {
  std::string result(text);
#if defined(_WIN32)
  (void)from;
  (void)to;
#else
  std::replace(result.begin(), result.end(), from, to);
#endif
  return result;
}
}  // namespace

std::string FromNativePath(std::string_view nativePath) { return Replaced(nativePath, '/', '\\'); }

std::string ToNativePath(std::string_view libraryPath) { return Replaced(libraryPath, '\\', '/'); }

std::string ToHostText(std::string_view text) { return Replaced(text, '\\', '/'); }

void AppendHostText(std::string& line, std::string_view text) {
  // Marks where the new text begins, so that what `line` already held keeps its `\`: on POSIX,
  // appending c\d to a\b gives a\bc/d.
  const std::size_t start = line.size();
  line.append(text);
#if defined(_WIN32)
  (void)start;
#else
  std::replace(line.begin() + static_cast<std::ptrdiff_t>(start), line.end(), '\\', '/');
#endif
}

std::uint32_t PathTooLongError() {
#if defined(_WIN32)
  return 206;  // ERROR_FILENAME_EXCED_RANGE
#else
  return ENAMETOOLONG;
#endif
}

std::string NativeSeparators(std::string_view path) {
  // The separator is a wchar_t on Windows; narrowing it loses nothing, as `\` is ASCII.
  constexpr char kNative = static_cast<char>(std::filesystem::path::preferred_separator);
  constexpr char kOther = kNative == '/' ? '\\' : '/';
  std::string native(path);
  std::replace(native.begin(), native.end(), kOther, kNative);
  return native;
}

}  // namespace platform
