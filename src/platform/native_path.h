#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// Inside the library every path is a Windows path text. On Windows these are
/// the identity; on POSIX a native path maps to a Windows path text by turning
/// every `/` into `\` (and back), so /home/u/proj/ is \home\u\proj\.
std::string FromNativePath(std::string_view nativePath);
std::string ToNativePath(std::string_view libraryPath);

/// A printed text as it reaches the host: on POSIX every `\` becomes `/`.
std::string ToHostText(std::string_view text);
/// Appends `text` to `line` as ToHostText gives it, without a copy between.
void AppendHostText(std::string& line, std::string_view text);

/// A path a person wrote with either separator, with this system's: `/` and
/// `\` both become `\` on Windows and `/` on POSIX.
std::string NativeSeparators(std::string_view path);

/// The longest full path that this build's file system hands the system:
/// 32,763 characters on Windows (32,767 with the `\\?\` prefix it is handed
/// with), PATH_MAX less its terminating zero on POSIX.
#if defined(_WIN32)
inline constexpr std::size_t kLongestPath = 32763;
#else
inline constexpr std::size_t kLongestPath = PATH_MAX - 1;
#endif

/// The operating system's error code for a path too long to be named
/// (ERROR_FILENAME_EXCED_RANGE on Windows, ENAMETOOLONG on POSIX).
std::uint32_t PathTooLongError();

/// True where a library path rooted at `\` stands for itself: on POSIX
/// (\home\u is /home/u). On Windows such a path lies on the current drive,
/// and only a network path \\server\share does.
#if defined(_WIN32)
inline constexpr bool kRootedPathsStandAlone = false;
#else
inline constexpr bool kRootedPathsStandAlone = true;
#endif

}  // namespace platform
