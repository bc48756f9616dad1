#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace deploycore {

/// Letter case folded the way file names compare: A to Z, and on Windows
/// every other letter as its file system folds it (platform/name_case.h).
std::string ToLower(std::string_view text);
/// True when both are equal ignoring letter case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
/// True when a value is absent, of zero length, or only spaces, tabs, carriage
/// returns and line feeds.
bool IsEmptyValue(const std::optional<std::string>& value);
bool IsEmptyValue(std::string_view value);
bool IsEmptyValue(const std::string& value);
bool IsEmptyValue(const char* value);

}  // namespace deploycore
