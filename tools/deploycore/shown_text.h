#pragma once

#include <string>
#include <string_view>

namespace deploycore::cli {

/// A name from the disk or the deploy file as the command's own lines show
/// it: unchanged while it is valid UTF-8 without control characters;
/// otherwise in double quotes with C escapes, as git quotes a path ("\n" for
/// a line feed, "\\" for a backslash, "\"" for a quote, and a control
/// character or a byte that is no UTF-8 as three octal digits: "\377"), so
/// that no name can break a line or make it binary.
std::string ShownName(std::string_view name);

/// A text as a JSON string, quotes included, that holds it exactly: JSON's
/// escapes for the quote, the backslash and the control characters, valid
/// UTF-8 as it is, and each byte that is no UTF-8 as the lone surrogate
/// \udc80 to \udcff (0xDC00 plus the byte), as Python's "surrogateescape"
/// reads it back into the same bytes.
std::string JsonQuoted(std::string_view text);

}  // namespace deploycore::cli
