/*
 * Runs both attribute readers over tables of values that cover letter case, absence and near
 * misses.
 */
#include "target/target_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace deploycore {
namespace {

TEST(TargetRules, TakeTheDeployRuleInAnyLetterCase) {
  // The value must be one whole rule: a leading blank, a lost hyphen or two rules in a list give
  // no result.
  const struct {
    std::optional<std::string> value;
    std::optional<std::string> rule;
  } cases[] = {
      {"all-files", "all-files"},
      {"Build-Result", "build-result"},
      {"ALL", "all"},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {" all", std::nullopt},
      {"allfiles", std::nullopt},
      {"all;build-result", std::nullopt},
  };
  // A failure shows - for an absent value, to tell it from an empty one.
  for (const auto& c : cases) EXPECT_EQ(DeployRuleOf(c.value), c.rule) << c.value.value_or("-");
}

TEST(TargetRules, TakeIgnoreAssetsAsYesOrNo) {
  // Absence counts as an answer here, unlike for the deploy rule.
  const struct {
    std::optional<std::string> value;
    std::optional<bool> ignore;
  } cases[] = {
      {"yes", true},      {"YES", true},          {"No", false},          {std::nullopt, false},
      {"", std::nullopt}, {"true", std::nullopt}, {"yes ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IgnoreAssetsOf(c.value), c.ignore) << c.value.value_or("-");
  }
}

}  // namespace
}  // namespace deploycore
