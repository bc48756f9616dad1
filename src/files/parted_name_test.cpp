/*
 * Checks that a PartedName split into head, tail and closing backslash behaves as the one text it
 * stands for. The first test runs a table of splits through the reading methods and compares each
 * with the plain string; the second sets names with different borders against each other. The
 * literals last for the whole run, so the views taken of them stay valid.
 */
#include "files/parted_name.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "util/text.h"

namespace deploycore {
namespace {

TEST(PartedName, ReadsAsTheTextItsPartsMake) {
  const struct {
    PartedName name;
    std::string whole;
  } cases[] = {
      {PartedName(), ""},
      {PartedName("C:\\proj\\a.txt"), "C:\\proj\\a.txt"},
      {PartedName("C:\\proj\\", "a.txt", false), "C:\\proj\\a.txt"},
      {PartedName(".\\bin\\", "Sub", true), ".\\bin\\Sub\\"},
      {PartedName("", "", true), "\\"},
      {PartedName(".\\", "", false), ".\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whole);
    const PartedName& name = c.name;
    EXPECT_EQ(name.str(), c.whole);
    EXPECT_EQ(name.size(), c.whole.size());
    EXPECT_EQ(name.empty(), c.whole.empty());
    // joined may return a view into this buffer, so the buffer has to outlive the comparison.
    std::string buffer;
    EXPECT_EQ(name.joined(buffer), c.whole);
    for (std::size_t i = 0; i < c.whole.size(); ++i) EXPECT_EQ(name.at(i), c.whole[i]) << i;
    EXPECT_TRUE(name.equals(c.whole));
    EXPECT_EQ(name, PartedName(c.whole));
    EXPECT_EQ(FoldedNameHash(c.whole), std::hash<std::string>{}(ToLower(c.whole)));
  }
}

TEST(PartedName, ComparesAcrossTheBorderOfItsParts) {
  const PartedName name(".\\Bin\\", "App.exe", false);
  EXPECT_TRUE(name.equals(".\\Bin\\App.exe"));
  EXPECT_FALSE(name.equals(".\\bin\\App.exe"));
  EXPECT_FALSE(name.equals(".\\Bin\\App.ex"));
  EXPECT_FALSE(name.equals(".\\Bin\\App.exe\\"));
  EXPECT_TRUE(name.equalsIgnoreCase(".\\BIN\\app.EXE"));
  EXPECT_FALSE(name.equalsIgnoreCase(".\\BIN\\app.EXF"));
  EXPECT_EQ(name, PartedName(".\\Bin\\App", ".exe", false));
  // Both sides are 13 characters long, so the answer rests on the last one, a closing backslash
  // against an e.
  EXPECT_FALSE(name == PartedName(".\\Bin\\", "App.ex", true));
  EXPECT_FALSE(name == PartedName(".\\Bin\\App", ".exf", false));
  EXPECT_FALSE(name == PartedName(".\\bin\\App", ".exe", false));
  const PartedName folder(".\\bin\\", "sub", true);
  EXPECT_EQ(folder, PartedName(".\\bin\\s", "ub", true));
  EXPECT_EQ(folder, PartedName("", ".\\bin\\sub\\", false));
  EXPECT_EQ(PartedName("", ".\\bin\\sub\\", false), folder);
  EXPECT_FALSE(folder == PartedName(".\\bin\\", "subx", false));
  EXPECT_EQ(PartedName("", "", true), PartedName("\\", "", false));

  EXPECT_TRUE(folder.equals(".\\bin\\sub\\"));
  EXPECT_FALSE(folder.equals(".\\bin\\subx"));
  EXPECT_TRUE(folder.endsWithIgnoreCase("SUB\\"));
  EXPECT_TRUE(name.endsWithIgnoreCase("\\app.EXE"));
  EXPECT_FALSE(name.endsWithIgnoreCase("x.exe"));
  // The suffix is longer than the whole name, which has to give false and not a read before its
  // start.
  EXPECT_FALSE(name.endsWithIgnoreCase("C:\\proj" + name.str()));
}

}  // namespace
}  // namespace deploycore
