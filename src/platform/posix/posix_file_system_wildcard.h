#pragma once

#include <string_view>

namespace platform {

/// True when a file name matches a wildcard pattern the way a Windows
/// directory search matches it, letter case ignored (A to Z only):
/// `*` any run of characters; `?` one character other than a dot, or none
/// before a dot or the end (a??.txt matches a.txt); `*.*` every name, also
/// one without a dot; `*.` and `x.*` names without an extension and x itself.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

/// True when the text holds a `*` or a `?`.
bool HasWildcardCharacter(std::string_view text);

}  // namespace platform
