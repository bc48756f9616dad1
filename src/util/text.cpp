#include "util/text.h"

namespace deploycore {

namespace {
char LowerLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string ToLower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerLetter(c);
  return result;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerLetter(a[i]) != LowerLetter(b[i])) return false;
  }
  return true;
}

bool IsEmptyValue(std::string_view value) {
  return value.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool IsEmptyValue(const std::string& value) { return IsEmptyValue(std::string_view(value)); }

bool IsEmptyValue(const char* value) {
  return value == nullptr || IsEmptyValue(std::string_view(value));
}

bool IsEmptyValue(const std::optional<std::string>& value) {
  return !value || IsEmptyValue(std::string_view(*value));
}

}  // namespace deploycore
