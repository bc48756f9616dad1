/*
 * Both functions lower the value's case and then compare it whole, without trimming, so
 * Build-Result is taken while a value with a blank before or after it is not.
 */
#include "target/target_rules.h"

#include "util/text.h"

namespace deploycore {

std::optional<std::string> DeployRuleOf(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string rule = ToLower(*value);
  if (rule != "all-files" && rule != "build-result" && rule != "all") return std::nullopt;
  return rule;
}

std::optional<bool> IgnoreAssetsOf(const std::optional<std::string>& value) {
  if (!value) return false;
  const std::string answer = ToLower(*value);
  if (answer != "yes" && answer != "no") return std::nullopt;
  return answer == "yes";
}

}  // namespace deploycore
