#include "platform/posix/posix_file_system_wildcard.h"

#include <string>
#include <vector>

namespace platform {

namespace {

// A Windows directory search first rewrites its pattern into the forms that
// the file system's name matcher knows: `?` becomes "one character or none
// before a dot", a dot before a wildcard or at the end becomes "a dot or the
// end of the name", and a star before a dot becomes "anything up to the last
// dot of the name".
enum class Step : unsigned char { Literal, Star, StarUpToLastDot, OneOrNone, DotOrEnd };

struct PatternStep {
  Step kind;
  char letter;
};

char Folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<PatternStep> Translated(std::string_view pattern) {
  std::vector<PatternStep> steps;
  steps.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (c == '?') {
      steps.push_back({Step::OneOrNone, c});
    } else if (c == '*') {
      steps.push_back({next == '.' ? Step::StarUpToLastDot : Step::Star, c});
    } else if (c == '.' && (next == '?' || next == '*' || next == '\0')) {
      steps.push_back({Step::DotOrEnd, c});
    } else {
      steps.push_back({Step::Literal, Folded(c)});
    }
  }
  return steps;
}

/// Adds `state` and every state reachable from it without reading a
/// character at name position `at`.
void Reach(const std::vector<PatternStep>& steps, std::size_t state, std::string_view name,
           std::size_t at, std::vector<char>& active) {
  while (state <= steps.size() && !active[state]) {
    active[state] = 1;
    if (state == steps.size()) return;
    const Step kind = steps[state].kind;
    const bool atEnd = at == name.size();
    const bool skippable = kind == Step::Star || kind == Step::StarUpToLastDot ||
                           (kind == Step::OneOrNone && (atEnd || name[at] == '.')) ||
                           (kind == Step::DotOrEnd && atEnd);
    if (!skippable) return;
    ++state;
  }
}

}  // namespace

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  const std::vector<PatternStep> steps = Translated(pattern);
  const std::size_t lastDot = name.rfind('.');
  std::vector<char> active(steps.size() + 1, 0);
  std::vector<char> next(steps.size() + 1, 0);
  Reach(steps, 0, name, 0, active);
  for (std::size_t at = 0; at < name.size(); ++at) {
    const char c = name[at];
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (std::size_t state = 0; state < steps.size(); ++state) {
      if (!active[state]) continue;
      const PatternStep& step = steps[state];
      switch (step.kind) {
        case Step::Star:
          Reach(steps, state, name, at + 1, next);
          break;
        case Step::StarUpToLastDot:
          if (c != '.' || at != lastDot) Reach(steps, state, name, at + 1, next);
          break;
        case Step::OneOrNone:
          if (c != '.') Reach(steps, state + 1, name, at + 1, next);
          break;
        case Step::DotOrEnd:
          if (c == '.') Reach(steps, state + 1, name, at + 1, next);
          break;
        case Step::Literal:
          if (Folded(c) == step.letter) Reach(steps, state + 1, name, at + 1, next);
          break;
      }
    }
    for (char state : next) any = any || state;
    if (!any) return false;
    active.swap(next);
  }
  return active[steps.size()] != 0;
}

bool HasWildcardCharacter(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace platform
