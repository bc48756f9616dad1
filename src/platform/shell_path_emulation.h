#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::emulated {

/// Our own implementation of the documented behaviour of the Windows shell path
/// functions (PathStripToRootA and the rest), with the same buffers and results
/// as platform/shell_path.h. Pure text code on Windows path texts: drive roots
/// (C:\), UNC roots (\\server\share), paths rooted at `\`, "." and "..", and the
/// MAX_PATH limit of 260 characters including the terminating zero. The POSIX
/// backend forwards to it; the win32 tests compare it with Shlwapi.
///
/// Inputs of 260 characters or more are refused where a function builds a new
/// text (Canonicalize, Combine, RelativePathTo), and no result longer than 259
/// characters is ever written. Paths with the "\\?\" prefix are not supported.
/// The functions of `text` below give the same answers on texts of any length.

/// Cuts the path down to its root (C:\, \\server\share, \\server or \); false,
/// with the path cut as far as it went, when there is no root.
bool StripToRoot(char* path);
/// Keeps only the last component: C:\a\b.txt => b.txt ; C:\a\b\ => b\ .
void StripPath(char* path);
/// The dot of the last component's extension, or the terminating zero.
const char* FindExtension(const char* path);
/// Writes the path from `from` to `to` (folders when the attribute holds the
/// directory bit 16); false when the two share no prefix or it does not fit.
bool RelativePathTo(char* out, const char* from, std::uint32_t fromAttr, const char* to,
                    std::uint32_t toAttr);
/// Writes the path with "." and ".." steps resolved; false when it does not fit.
bool Canonicalize(char* out, const char* path);
/// Writes `directory` and `file` joined and canonicalized; `out`, or nullptr
/// (with `out` empty) when the result does not fit.
char* Combine(char* out, const char* directory, const char* file);
/// What Combine writes, as a text (without the buffer); "" when it fails.
std::string CombineText(const char* directory, const char* file);
/// Replaces the extension, or appends it when there is none; false, and the
/// path unchanged, when the result does not fit.
bool RenameExtension(char* path, const char* extension);
/// Appends `more` as a further step (Combine of the path and `more`, leading
/// `\` of `more` ignored unless it is a UNC path); false with the path empty
/// when the result does not fit.
bool Append(char* path, const char* more);
/// Appends the extension (".exe" when none is given) unless the path has one.
bool AddExtension(char* path, const char* extension);
/// Removes the extension of the last component, if any.
void RemoveExtension(char* path);

/// The same functions on texts instead of buffers, without the MAX_PATH limit:
/// the answer the buffer forms give wherever their buffers are large enough,
/// for inputs and results of any length.
namespace text {

/// The root, or absent when there is none.
std::optional<std::string> StripToRoot(std::string path);
std::string StripPath(std::string_view path);
/// Where the extension's dot is, or the path's length.
std::size_t FindExtension(std::string_view path);
/// Absent when the two share no prefix.
std::optional<std::string> RelativePathTo(std::string_view from, std::uint32_t fromAttr,
                                          std::string_view to, std::uint32_t toAttr);
std::string Canonicalize(std::string_view path);
/// Absent where Combine fails for another reason than length.
std::optional<std::string> Combine(std::string_view directory, std::string_view file);
std::string RenameExtension(std::string_view path, std::string_view extension);
std::optional<std::string> Append(std::string_view path, std::string_view more);

}  // namespace text

}  // namespace platform::emulated
