/*
 * Runs tables of name pairs through NameDistance and tables of misspellings through NearestName.
 * The second builds on the first: a name is suggested only while its distance stays within a third
 * of the longer name. The last test covers ties, where the order of the known names decides.
 */
#include "check/nearest_name.h"

#include <gtest/gtest.h>

namespace {

using deploycore::check::NameDistance;
using deploycore::check::NearestName;

TEST(NameDistanceTest, CountsEditsIgnoringLetterCase) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  const Case cases[] = {
      {"exclude", "exclude", 0},
      {"Ignore-Assets", "ignore-assets", 0},
      {"exlude", "exclude", 1},  // a character left out
      {"Taget", "Target", 1},
      {"includes", "include", 1},  // one too many
      {"exculde", "exclude", 1},   // two neighbours swapped
      {"ignore_assets", "ignore-assets", 1},
      {"include", "exclude", 2},
      {"", "name", 4},
      {"name", "", 4},
  };
  for (const Case& c : cases) {
    // Both orders are measured, since a missing character one way is an extra one the other way
    // and must cost the same.
    EXPECT_EQ(NameDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(NameDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(NearestNameTest, SuggestsOnlyNamesNearEnough) {
  const std::vector<std::string> attributes = {"name",    "deploy",        "include",
                                               "exclude", "ignore-assets", "include-once"};
  struct Case {
    const char* name;
    std::optional<std::string> nearest;
  };
  const Case cases[] = {
      {"exlude", "exclude"},
      {"Ignore-Assets", "ignore-assets"},
      {"includeonce", "include-once"},
      {"nam", "name"},
      {"xnclude", "include"},  // nearer to include (1) than to exclude (2)
      {"deplyo", "deploy"},
      {"id", std::nullopt},
      {"target", std::nullopt},
      {"dest", std::nullopt},  // 4 from deploy, more than a third
      {"", std::nullopt},
  };
  // An absent result equals only std::nullopt, so a suggestion where none is due fails too.
  for (const Case& c : cases) EXPECT_EQ(NearestName(c.name, attributes), c.nearest) << c.name;
}

TEST(NearestNameTest, TheFirstOfEquallyNearNames) {
  // "clude" is two insertions from either name, exactly the limit of 7 / 3 = 2, so only list order
  // can decide.
  EXPECT_EQ(NearestName("clude", {"include", "exclude"}), "include");
  EXPECT_EQ(NearestName("clude", {"exclude", "include"}), "exclude");
}

}  // namespace
