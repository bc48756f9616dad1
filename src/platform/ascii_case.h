#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace platform {

/// Letter case as the library folds it everywhere: A to Z become a to z, and
/// every other byte (so every byte of a multi-byte character) stays. Names
/// that differ only in these letters name one entry where case is ignored.
constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline std::string ToLowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = ToLowerAscii(c);
  return lowered;
}

/// True when the two texts are equal once both are folded.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ToLowerAscii(x) == ToLowerAscii(y);
         });
}

}  // namespace platform
