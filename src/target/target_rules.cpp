/*
 * Checks the attributes of a target element and turns their text into settings. TargetRejection
 * looks at the name, the deploy rule and ignore-assets in that order and stops at the first that
 * fails, so at most one message comes out.
 */
#include "target/target_rules.h"

#include "messages/create_message.h"
#include "messages/message_table.h"
#include "target/deploy_file_schema.h"
#include "util/text.h"

namespace deploycore {

std::optional<std::string> DeployRuleOf(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string rule = ToLower(*value);
  if (rule != "all-files" && rule != "build-result" && rule != "all") return std::nullopt;
  return rule;
}

std::optional<bool> IgnoreAssetsOf(const std::optional<std::string>& value) {
  // No value is an answer here, false, while an unknown one such as "maybe" gives none.
  if (!value) return false;
  const std::string answer = ToLower(*value);
  if (answer != "yes" && answer != "no") return std::nullopt;
  return answer == "yes";
}

std::optional<std::string> TargetRejection(const platform::XmlNode& target) {
  const std::optional<std::string> name = ReadAttribute(&target, kTargetName);
  if (IsEmptyValue(name)) return CreateHostMessage(kMessageTargetWithoutName, name);
  const std::optional<std::string> deploy = ReadAttribute(&target, kTargetDeploy);
  if (!DeployRuleOf(deploy)) return CreateHostMessage(kMessageBadDeployValue, deploy);
  // include and exclude are never rejected.
  const std::optional<std::string> ignoreAssets = ReadAttribute(&target, kTargetIgnoreAssets);
  // Asks whether there is an answer, not which: "no" passes. So does an absent attribute, which is
  // why the dereference below has a value.
  if (!IgnoreAssetsOf(ignoreAssets)) {
    return CreateHostMessage(kMessageBadIgnoreAssetsValue, ToLower(*ignoreAssets));
  }
  return std::nullopt;
}

}  // namespace deploycore
