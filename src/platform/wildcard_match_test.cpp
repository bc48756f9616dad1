#include "platform/wildcard_match.h"

#include <gtest/gtest.h>

#include "platform/name_case.h"

namespace {

struct WildcardCase {
  const char* name;
  const char* pattern;
  bool matches;
};

TEST(MatchesWildcard, FollowsWindowsDirectorySearchRules) {
  const WildcardCase cases[] = {
      {"abc", "abc", true},
      {"ABC", "abc", true},
      {"abd", "abc", false},
      {"ab", "abc", false},
      {"abcd", "abc", false},
      {"xyz", "*", true},
      {".", "*", true},
      {"xyz", "**", true},
      {"xz", "x*z", true},
      {"xyyz", "x*z", true},
      {"xy", "x*z", false},
      {"a.dll", "*.dll", true},
      {"A.DLL", "*.dll", true},
      {"a.b.dll", "*.dll", true},
      {"a.dll.bak", "*.dll", false},
      {"file.txt.bak", "*.txt*", true},
      // *.* is every name, with or without a dot.
      {"noext", "*.*", true},
      {".gitignore", "*.*", true},
      {"a.b.c", "*.*", true},
      {"..", "*.*", true},
      // A dot before a wildcard or at the end also matches the end of the name.
      {"noext", "*.", true},
      {"a.txt", "*.", false},
      {"a", "a.*", true},
      {"a.txt", "a.*", true},
      {"ab", "a.*", false},
      // ? is one character other than a dot, or none before a dot or the end.
      {"abc", "a?c", true},
      {"a.c", "a?c", false},
      {"ac", "a?c", false},
      {"a.txt", "a?.txt", true},
      {"ab.txt", "a?.txt", true},
      {"abc.txt", "a?.txt", false},
      {"ab", "ab?", true},
      {"abc", "ab?", true},
      {"abcd", "ab?", false},
      {"abc", "a??", true},
      {"a", "a??", true},
      // A to Z fold everywhere; other letters only where the file system
      // folds them (Windows), and other bytes compare exactly.
      {"\xc3\x84.txt", "\xc3\xa4.txt", platform::kFoldsBeyondAscii},
      {"\xc3\x84.txt", "\xc3\x84.TXT", true},
      // `?` is one character, however many bytes of UTF-8 it takes.
      {"\xe6\x97\xa5.txt", "?.txt", true},               // 日.txt
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", "?.txt", false},  // 日本.txt
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", "??.txt", true},
      {"smile \xf0\x9f\x98\x80.txt", "smile ?.txt", true},  // an emoji
      {"\xce\xb1"
       "b.txt",
       "?b.txt", true},  // αb.txt
      {"\xce\xb1"
       "b.txt",
       "??b.txt", false},  // none only before a dot or the end

  };
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(platform::MatchesWildcard(c.name, c.pattern), c.matches)
        << c.name << " against " << c.pattern;
  }
}

TEST(MatchesWildcard, ManyStarsOverALongName) {
  // Would take exponential time in a backtracking matcher.
  const std::string name(250, 'a');
  EXPECT_FALSE(platform::MatchesWildcard(name, "*a*a*a*a*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(platform::MatchesWildcard(name, "*a*a*a*a*a*a*a*a*a*a*a*a*"));
}

TEST(HasWildcardCharacter, FindsStarOrQuestionMarkAnywhere) {
  EXPECT_TRUE(platform::HasWildcardCharacter("\\a?b\\file.txt"));
  EXPECT_TRUE(platform::HasWildcardCharacter("*"));
  EXPECT_FALSE(platform::HasWildcardCharacter("\\a\\file.txt"));
}

}  // namespace
