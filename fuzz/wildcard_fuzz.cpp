// The wildcard matcher: a pattern and names, one a line.
//
// - For a pattern and names without dots, it matches as a plain matcher
//   does: `*` any run of characters, `?` one character (a byte and the
//   continuation bytes of UTF-8 after it, never one that continues a
//   character begun before it) or, at the end of the name, none; letter
//   case ignored (A to Z).
// - A listing mask without wildcards takes exactly its own name, case
//   ignored, and so does such a pattern without dots (a dot may also stand
//   for the end of a name).
// - Letter case changes nothing, and one pattern matches each of several
//   names as a fresh pattern does (it keeps state between names).
// - A listing mask with wildcards takes what the pattern matches, except for
//   the masks that take every name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/wildcard_match.h"

namespace {

using deploycore::fuzz::Require;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Cased(std::string_view text, char (*convert)(char)) {
  std::string out(text);
  for (char& c : out) c = convert(c);
  return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return Cased(a, Lower) == Cased(b, Lower);
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsAsciiByte(char c) { return static_cast<unsigned char>(c) < 0x80; }

/// The plain matcher, by dynamic programming over (pattern, name) positions.
bool PlainMatch(std::string_view pattern, std::string_view name) {
  // reach[j]: the pattern read so far can end at name position j.
  std::vector<char> reach(name.size() + 1, 0);
  reach[0] = 1;
  for (const char p : pattern) {
    std::vector<char> next(name.size() + 1, 0);
    for (std::size_t j = 0; j <= name.size(); ++j) {
      if (!reach[j]) continue;
      if (p == '*') {
        for (std::size_t k = j; k <= name.size(); ++k) next[k] = 1;
      } else if (p == '?') {
        if (j == name.size()) {
          next[j] = 1;
        } else if (!(IsContinuation(name[j]) && j > 0 && !IsAsciiByte(name[j - 1]))) {
          std::size_t k = j + 1;
          next[k] = 1;
          while (k < name.size() && IsContinuation(name[k])) next[++k] = 1;
        }
      } else if (j < name.size() && Lower(name[j]) == Lower(p)) {
        next[j + 1] = 1;
      }
    }
    reach.swap(next);
  }
  return reach[name.size()] != 0;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < 8) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> lines =
      Lines(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lines.size() < 2) return 0;
  const std::string_view pattern = lines.front();
  const platform::WildcardPattern compiled(pattern);
  const platform::ListingMask mask(pattern, true);
  const bool takesAll = pattern.empty() || pattern == "*" || pattern == "*.*";
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view name = lines[i];
    const std::string detail = std::string(pattern) + " | " + std::string(name);
    const bool matches = platform::MatchesWildcard(name, pattern);
    Require(compiled.matches(name) == matches, "a pattern keeps no state between names", detail);
    Require(platform::MatchesWildcard(Cased(name, Upper), Cased(pattern, Lower)) == matches,
            "letter case changes nothing", detail);
    const bool plainName = !takesAll && !platform::HasWildcardCharacter(pattern);
    if (plainName) {
      Require(mask.matches(name) == EqualIgnoringCase(name, pattern),
              "a mask of a plain name takes only that name", detail);
    }
    if (plainName && pattern.find('.') == std::string_view::npos) {
      Require(matches == EqualIgnoringCase(name, pattern), "a plain name matches only itself",
              detail);
    }
    if (pattern.find('.') == std::string_view::npos && name.find('.') == std::string_view::npos) {
      Require(matches == PlainMatch(pattern, name), "without dots, the plain matcher agrees",
              detail);
    }
    if (!plainName) {
      Require(mask.matches(name) == (takesAll || matches), "a listing mask takes what matches",
              detail);
    }
  }
  return 0;
}
