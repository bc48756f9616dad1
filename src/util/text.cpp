/*
 * Folds and compares names and recognises blank values. Pure ASCII text takes the bytewise route;
 * other text goes through platform folding where that is compiled in. The blank checks all end in
 * the string_view overload.
 */
#include "util/text.h"

#include "platform/ascii_case.h"
#include "platform/host_text.h"
#include "platform/name_case.h"

namespace deploycore {

std::string ToLower(std::string_view text) {
  if constexpr (platform::kFoldsBeyondAscii) {
    if (!platform::IsAscii(text)) return platform::FoldNameCase(text);
  }
  return platform::ToLowerAscii(text);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // One side beyond ASCII is enough to fold both, so the two are compared under the same rule.
  if constexpr (platform::kFoldsBeyondAscii) {
    if (!platform::IsAscii(a) || !platform::IsAscii(b)) {
      return platform::FoldNameCase(a) == platform::FoldNameCase(b);
    }
  }
  return platform::EqualsIgnoringAsciiCase(a, b);
}

bool IsEmptyValue(std::string_view value) {
  return value.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool IsEmptyValue(const std::string& value) { return IsEmptyValue(std::string_view(value)); }

// Null is tested first, since a string_view cannot be built from it.
bool IsEmptyValue(const char* value) {
  return value == nullptr || IsEmptyValue(std::string_view(value));
}

bool IsEmptyValue(const std::optional<std::string>& value) {
  return !value || IsEmptyValue(std::string_view(*value));
}

}  // namespace deploycore
