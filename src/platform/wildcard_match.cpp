#include "platform/wildcard_match.h"

#include <algorithm>

#include "platform/ascii_case.h"
#include "platform/host_text.h"
#include "platform/name_case.h"

namespace platform {

namespace {
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsAsciiByte(char c) { return static_cast<unsigned char>(c) < 0x80; }
}  // namespace

// A Windows directory search first rewrites its pattern into the forms that
// the file system's name matcher knows: `?` becomes "one character or none
// before a dot", a dot before a wildcard or at the end becomes "a dot or the
// end of the name", and a star before a dot becomes "anything up to the last
// dot of the name". A character is one of UTF-8: `?` takes a lead byte and
// then the run of continuation bytes after it.
WildcardPattern::WildcardPattern(std::string_view given) {
  _MatchesEverything = given == "*" || given == "*.*";
  std::string folded;
  if (kFoldsBeyondAscii && !IsAscii(given)) folded = FoldNameCase(given);
  const std::string_view pattern = folded.empty() ? given : std::string_view(folded);
  _Steps.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (c == '?') {
      _Steps.push_back({Step::OneOrNone, c});
      _Steps.push_back({Step::Continuations, c});
    } else if (c == '*') {
      _Steps.push_back({next == '.' ? Step::StarUpToLastDot : Step::Star, c});
    } else if (c == '.' && (next == '?' || next == '*' || next == '\0')) {
      _Steps.push_back({Step::DotOrEnd, c});
    } else {
      _Steps.push_back({Step::Literal, ToLowerAscii(c)});
    }
  }
  _Active.resize(_Steps.size() + 1);
  _Next.resize(_Steps.size() + 1);
}

/// Adds `state` and every state reachable from it without reading a
/// character at name position `at`.
void WildcardPattern::reach(std::size_t state, std::string_view name, std::size_t at,
                            std::vector<char>& active) const {
  while (state <= _Steps.size() && !active[state]) {
    active[state] = 1;
    if (state == _Steps.size()) return;
    const Step kind = _Steps[state].kind;
    const bool atEnd = at == name.size();
    const bool skippable = kind == Step::Star || kind == Step::StarUpToLastDot ||
                           kind == Step::Continuations ||
                           (kind == Step::OneOrNone && (atEnd || name[at] == '.')) ||
                           (kind == Step::DotOrEnd && atEnd);
    if (!skippable) return;
    ++state;
  }
}

bool WildcardPattern::matches(std::string_view name) const {
  if (_MatchesEverything) return true;
  if constexpr (kFoldsBeyondAscii) {
    // Letters beyond A to Z are compared in their folded forms (the pattern's
    // were folded when it was made).
    if (!IsAscii(name)) return matchesFolded(FoldNameCase(name));
  }
  return matchesFolded(name);
}

bool WildcardPattern::matchesFolded(std::string_view name) const {
  const std::size_t lastDot = name.rfind('.');
  std::fill(_Active.begin(), _Active.end(), 0);
  reach(0, name, 0, _Active);
  for (std::size_t at = 0; at < name.size(); ++at) {
    const char c = name[at];
    std::fill(_Next.begin(), _Next.end(), 0);
    for (std::size_t state = 0; state < _Steps.size(); ++state) {
      if (!_Active[state]) continue;
      const PatternStep& step = _Steps[state];
      switch (step.kind) {
        case Step::Star:
          reach(state, name, at + 1, _Next);
          break;
        case Step::StarUpToLastDot:
          if (c != '.' || at != lastDot) reach(state, name, at + 1, _Next);
          break;
        case Step::OneOrNone:
          // Never the continuation byte of a character begun before it.
          if (c != '.' && !(IsContinuation(c) && at > 0 && !IsAsciiByte(name[at - 1]))) {
            reach(state + 1, name, at + 1, _Next);
          }
          break;
        case Step::Continuations:
          if (IsContinuation(c)) reach(state, name, at + 1, _Next);
          break;
        case Step::DotOrEnd:
          if (c == '.') reach(state + 1, name, at + 1, _Next);
          break;
        case Step::Literal:
          if (ToLowerAscii(c) == step.letter) reach(state + 1, name, at + 1, _Next);
          break;
      }
    }
    if (std::find(_Next.begin(), _Next.end(), 1) == _Next.end()) return false;
    _Active.swap(_Next);
  }
  return _Active[_Steps.size()] != 0;
}

ListingMask::ListingMask(std::string_view mask, bool ignoreCase)
    : _Kind(mask.empty() || mask == "*" || mask == "*.*" ? Kind::Everything
            : HasWildcardCharacter(mask)                 ? Kind::Wildcard
                                                         : Kind::OneName),
      _IgnoreCase(ignoreCase),
      _Name(_Kind == Kind::OneName ? mask : std::string_view()),
      _Pattern(_Kind == Kind::Wildcard ? mask : std::string_view()) {}

bool ListingMask::matches(std::string_view name) const {
  switch (_Kind) {
    case Kind::Everything:
      return true;
    case Kind::Wildcard:
      return _Pattern.matches(name);
    case Kind::OneName:
      break;
  }
  if (!_IgnoreCase) return name == _Name;
  if constexpr (kFoldsBeyondAscii) {
    if (!IsAscii(name) || !IsAscii(_Name)) return FoldNameCase(name) == FoldNameCase(_Name);
  }
  if (name.size() != _Name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (ToLowerAscii(name[i]) != ToLowerAscii(_Name[i])) return false;
  }
  return true;
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  return WildcardPattern(pattern).matches(name);
}

bool HasWildcardCharacter(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace platform
