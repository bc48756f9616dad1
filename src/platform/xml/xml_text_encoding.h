#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::xml_detail {

/// UTF-16 bytes (no byte order mark) as UTF-8; absent when they are not valid
/// UTF-16 (odd length, unpaired surrogate), with the byte offset of the fault.
std::optional<std::string> Utf16ToUtf8(std::string_view bytes, bool bigEndian,
                                       std::size_t* faultOffset);

/// UTF-8 text as UTF-16 bytes; a byte that starts no valid sequence becomes
/// U+FFFD. Exact inverse of `Utf16ToUtf8` for what that function produced.
std::string Utf8ToUtf16(std::string_view text, bool bigEndian);

/// `text` with every line break (CR LF, LF, lone CR) written as `lineEnd`.
std::string ConvertLineEnds(std::string_view text, std::string_view lineEnd);

}  // namespace platform::xml_detail
