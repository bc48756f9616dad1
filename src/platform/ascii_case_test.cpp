/*
 * Checks that folding touches only A to Z and that the comparison agrees in both directions,
 * including empty texts and unequal lengths.
 */
#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(AsciiCase, FoldsOnlyTheLettersAToZ) {
  EXPECT_EQ(ToLowerAscii("AZaz@[`{09"), "azaz@[`{09");
  // Bytes of other characters stay, whatever the code page makes of them.
  EXPECT_EQ(ToLowerAscii("\xC4\xD6\xDC-\xC3\x84"), "\xC4\xD6\xDC-\xC3\x84");
  // `@` and `` ` ``, `[` and `{`, and 0xC4 and 0xE4 lie 32 apart like `A` and `a`, so folding by
  // one bit would wrongly match them.
  const struct {
    std::string a;
    std::string b;
    bool equal;
  } cases[] = {
      {"Bin\\App.EXE", "bin\\app.exe", true},
      {"", "", true},
      {"a", "A", true},
      {"@", "`", false},
      {"[", "{", false},
      {"\xC4", "\xE4", false},
      {"ab", "abc", false},
      {"abc", "abd", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace platform
