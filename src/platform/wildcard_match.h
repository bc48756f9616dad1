#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A wildcard pattern that matches file names the way a Windows directory
/// search matches them, letter case ignored (A to Z, and on Windows every
/// letter, as name_case.h folds them):
/// `*` any run of characters; `?` one character (of UTF-8) other than a dot, or none
/// before a dot or the end (a??.txt matches a.txt); `*.*` every name, also
/// one without a dot; `*.` and `x.*` names without an extension and x itself.
/// Made once per listing; matching takes time linear in name times pattern.
class WildcardPattern {
 public:
  explicit WildcardPattern(std::string_view pattern);
  bool matches(std::string_view name) const;

 private:
  /// Continuations: the continuation bytes of the UTF-8 character whose
  /// first byte the `?` before it took.
  enum class Step : unsigned char {
    Literal,
    Star,
    StarUpToLastDot,
    OneOrNone,
    Continuations,
    DotOrEnd
  };
  struct PatternStep {
    Step kind;
    char letter;
  };

  void reach(std::size_t state, std::string_view name, std::size_t at,
             std::vector<char>& active) const;
  /// `matches` of a name whose letters beyond A to Z are folded already.
  bool matchesFolded(std::string_view name) const;

  std::vector<PatternStep> _Steps;
  bool _MatchesEverything = false;
  mutable std::vector<char> _Active;
  mutable std::vector<char> _Next;
};

/// How a listing picks entries by the last part of its mask: an empty mask,
/// `*` and `*.*` take every name; a mask without wildcards takes the one name
/// it spells (letter case ignored only with `ignoreCase`, as WildcardPattern
/// ignores it); any other
/// takes the names its WildcardPattern matches. Every listing of this code
/// (the POSIX backend, the dry run, the test file systems) and the matching
/// of pattern segments pick names through it, so a dry run lists what the
/// disk lists.
class ListingMask {
 public:
  ListingMask(std::string_view mask, bool ignoreCase);
  bool matches(std::string_view name) const;
  /// True when the mask is one name without wildcards.
  bool isOneName() const { return _Kind == Kind::OneName; }

 private:
  enum class Kind : unsigned char { Everything, OneName, Wildcard };
  Kind _Kind;
  bool _IgnoreCase;
  std::string _Name;
  WildcardPattern _Pattern;
};

/// True when `name` matches `pattern` (see WildcardPattern).
bool MatchesWildcard(std::string_view name, std::string_view pattern);

/// True when the text holds a `*` or a `?`.
bool HasWildcardCharacter(std::string_view text);

}  // namespace platform
