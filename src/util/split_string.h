#pragma once

#include <string>
#include <vector>

namespace deploycore {

/// Cuts `text` at every `delimiter` (a one-character text; a longer one never
/// matches) into pieces trimmed of surrounding blanks; empty pieces are dropped.
/// "a.dll; b.dll;;c.dll" => a.dll, b.dll, c.dll
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter);

}  // namespace deploycore
