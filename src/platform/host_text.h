#pragma once

#include <string>
#include <string_view>

namespace platform {

/// Texts between the library and its host. Inside the library every text is
/// UTF-8 on both builds. On Windows the host's texts are in the ANSI code page
/// of the process: they are converted where they cross the C interface, in
/// both directions. On POSIX texts are bytes, passed as they are.

/// A text from the host (a folder, a file name, a target name) as a library text.
std::string FromHostEncoding(std::string_view hostText);
/// A library text as the host takes it: on Windows in the ANSI code page,
/// every character the code page lacks replaced by its best fit (or `?`), as
/// the system's own conversion does.
std::string ToHostEncoding(std::string_view text);

/// The text of an XML document read from a file, as UTF-8: a document whose
/// declaration names another encoding (windows-1252, iso-8859-1, ...) is
/// converted from it, and one without a declared encoding that is not valid
/// UTF-8 is read in the host's code page, as the host wrote it. Documents in
/// UTF-8 and UTF-16 (told by their byte order mark), and every document on
/// POSIX, are left as they are.
std::string DecodedXmlText(std::string bytes);

/// True when every byte of the text is ASCII.
bool IsAscii(std::string_view text);

}  // namespace platform
