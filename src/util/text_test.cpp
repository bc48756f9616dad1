#include "util/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/name_case.h"

namespace deploycore {
namespace {

TEST(Text, ToLowerFoldsAsciiLettersOnly) {
  EXPECT_EQ(ToLower("Web.CONFIG"), "web.config");
  EXPECT_EQ(ToLower("C:\\Proj\\Bin\\"), "c:\\proj\\bin\\");
  EXPECT_EQ(ToLower("@[`{09_"), "@[`{09_");    // the neighbours of A-Z and a-z stay
  EXPECT_EQ(ToLower("\xC4\xD6"), "\xC4\xD6");  // bytes that are no UTF-8 stay
  EXPECT_EQ(ToLower(""), "");
}

TEST(Text, EqualsIgnoreCaseComparesWholeTexts) {
  EXPECT_TRUE(EqualsIgnoreCase("C:\\Proj\\", "c:\\PROJ\\"));
  EXPECT_TRUE(EqualsIgnoreCase("", ""));
  EXPECT_FALSE(EqualsIgnoreCase("web.config", "web.config "));
  EXPECT_FALSE(EqualsIgnoreCase("abc", "abd"));
  EXPECT_FALSE(EqualsIgnoreCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
  EXPECT_FALSE(EqualsIgnoreCase("\xC4", "\xE4"));
  EXPECT_FALSE(EqualsIgnoreCase("\xC4", "\xD6"));
  // Letters beyond ASCII fold where the file system folds them (Windows).
  EXPECT_EQ(EqualsIgnoreCase("\xC3\x84pfel", "\xC3\xA4PFEL"), platform::kFoldsBeyondAscii);
  EXPECT_EQ(ToLower("\xC3\x84") == ToLower("\xC3\xA4"), platform::kFoldsBeyondAscii);
}

// The argument's type picks the overload, so the values are wrapped explicitly; a bare literal
// goes to the const char* one. Each overload gets at least one blank value.
TEST(Text, IsEmptyValueForAbsentZeroLengthOrBlankValues) {
  EXPECT_TRUE(IsEmptyValue(std::optional<std::string>()));
  EXPECT_TRUE(IsEmptyValue(std::optional<std::string>("")));
  EXPECT_TRUE(IsEmptyValue(std::optional<std::string>(" \t\r\n ")));
  EXPECT_FALSE(IsEmptyValue(std::optional<std::string>(" x ")));
  EXPECT_TRUE(IsEmptyValue(std::string_view("")));
  EXPECT_TRUE(IsEmptyValue(std::string_view("\n\n")));
  EXPECT_FALSE(IsEmptyValue(std::string_view("\v")));  // only the four blanks count
  EXPECT_FALSE(IsEmptyValue(std::string_view(".")));
  EXPECT_TRUE(IsEmptyValue(std::string(" \t")));
  EXPECT_FALSE(IsEmptyValue(std::string("a")));
  EXPECT_TRUE(IsEmptyValue("\r\n"));
  EXPECT_FALSE(IsEmptyValue(" x"));
  EXPECT_TRUE(IsEmptyValue(static_cast<const char*>(nullptr)));
}

}  // namespace
}  // namespace deploycore
