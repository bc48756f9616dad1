#pragma once

// Texts between the library and the wide-character Windows API: the library's
// path texts become UTF-16 for the system, and the system's names come back
// as library texts.

#include <string>
#include <string_view>

namespace platform::win32 {

/// A library text as UTF-16.
std::wstring WideOf(std::string_view text);
/// A UTF-16 text of the system as a library text.
std::string TextOf(std::wstring_view wide);

/// The form in which the system takes a library path of any length: wide,
/// resolved as the system resolves a path (`/` as `\`, "." and ".." steps,
/// a path rooted at `\` on the current drive) and prefixed with `\\?\` (or
/// `\\?\UNC\` for a share), so that it is not held to MAX_PATH. Empty when
/// the path can not be resolved; the system's error is then the thread's
/// last error.
std::wstring LongPathOf(std::string_view path);

}  // namespace platform::win32
