/*
 * Checks ShownName and JsonQuoted against tables of inputs and the exact text each must give. The
 * inputs cover plain names, controls, valid UTF-8 and broken sequences, and a failing row is named
 * by its input.
 */
#include "shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using deploycore::cli::JsonQuoted;
using deploycore::cli::ShownName;

TEST(ShownTextTest, ANameIsQuotedAndEscapedOnlyWhereItCouldBreakALine) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // The expected texts are C literals themselves, so \\033 stands for a backslash and three digits
  // in the output. The row "half" ends in the middle of a sequence, which tests the length check
  // at the end of a name.
  const Case cases[] = {
      {"/home/me/shop/Shop.proj", "/home/me/shop/Shop.proj"},
      {"C:\\Work\\Shop\\Shop.proj", "C:\\Work\\Shop\\Shop.proj"},  // separators stay
      {"caf\xc3\xa9 \"q\".txt", "caf\xc3\xa9 \"q\".txt"},          // valid UTF-8 stays
      {"new\nline.txt", "\"new\\nline.txt\""},
      {"tab\tcr\r.txt", "\"tab\\tcr\\r.txt\""},
      {"esc\x1b[31m", "\"esc\\033[31m\""},
      {"del\x7f", "\"del\\177\""},
      {"bad\xff.txt", "\"bad\\377.txt\""},
      {"half\xc3", "\"half\\303\""},
      {"overlong\xc0\xaf", "\"overlong\\300\\257\""},
      {"surrogate\xed\xa0\x80", "\"surrogate\\355\\240\\200\""},
      {"c1\xc2\x9b", "\"c1\\302\\233\""},
      {"a\\b\n\"c\"", "\"a\\\\b\\n\\\"c\\\"\""},  // quoted: backslash and quote escaped
  };
  for (const Case& c : cases) EXPECT_EQ(ShownName(c.name), c.shown) << c.name;
}

TEST(ShownTextTest, JsonHoldsEveryByteOfAName) {
  struct Case {
    std::string text;
    std::string json;
  };
  // The last row gives its length, 5, because a string built from the bare literal would end at
  // the zero byte and lose the x.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"back\\slash.txt", "\"back\\\\slash.txt\""},
      {"new\nline \"q\"", "\"new\\nline \\\"q\\\"\""},
      {"bell\a del\x7f", "\"bell\\u0007 del\\u007f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"bad\xff\xc3", "\"bad\\udcff\\udcc3\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonQuoted(c.text), c.json) << c.text;
}

}  // namespace
