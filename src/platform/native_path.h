#pragma once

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

}  // namespace platform
