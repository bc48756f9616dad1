/*
 * Checks SplitString against a table of texts and expected pieces, then two of its limits: which
 * blanks are trimmed and which delimiters cut at all.
 */
#include "util/split_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deploycore {
namespace {

using Pieces = std::vector<std::string>;

struct SplitCase {
  std::string text;
  std::string delimiter;
  Pieces expected;
};

TEST(SplitString, CutsAtTheDelimiterTrimsAndDropsEmptyPieces) {
  const std::vector<SplitCase> cases = {
      {"a.dll; b.dll;;c.dll", ";", {"a.dll", "b.dll", "c.dll"}},
      {"a.dll", ";", {"a.dll"}},
      {"  bin\\*.dll  ", ";", {"bin\\*.dll"}},
      {";a;", ";", {"a"}},
      {"a ; ; b", ";", {"a", "b"}},
      {"My Files\\x.txt; Other Dir\\", ";", {"My Files\\x.txt", "Other Dir\\"}},
      {"Web.Config;WEB.config", ";", {"Web.Config", "WEB.config"}},
      {"a,b;c", ",", {"a", "b;c"}},
      {"", ";", {}},
      {";", ";", {}},
      {"   ", ";", {}},
      {";;  ;", ";", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitString(c.text, c.delimiter), c.expected) << c.text;
}

TEST(SplitString, TrimsSpacesOnly) {
  // The tabs stay part of the first piece, while the space before b.dll goes.
  EXPECT_EQ(SplitString("\ta.dll\t; b.dll", ";"), (Pieces{"\ta.dll\t", "b.dll"}));
}

TEST(SplitString, ADelimiterOfOtherThanOneCharacterNeverMatches) {
  // Without a match the whole text is one piece, still trimmed at its ends; a text of spaces trims
  // to nothing and is dropped, so the list is empty.
  EXPECT_EQ(SplitString(" a;;b ", ";;"), (Pieces{"a;;b"}));
  EXPECT_EQ(SplitString("a;b", ""), (Pieces{"a;b"}));
  EXPECT_EQ(SplitString("   ", ";;"), (Pieces{}));
}

}  // namespace
}  // namespace deploycore
