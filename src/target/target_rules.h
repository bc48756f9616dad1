#pragma once

#include <optional>
#include <string>

namespace platform {
class XmlNode;
}

namespace deploycore {

/// The deploy rule of a `Target` element as setup takes it: "all-files",
/// "build-result" or "all" in any letter case, given in lower case; absent
/// for any other value and for none (both are rejected).
std::optional<std::string> DeployRuleOf(const std::optional<std::string>& value);

/// Whether a `Target` element's ignore-assets value leaves its assets folder
/// out: "yes" or "no" in any letter case, and no value means "no"; absent for
/// any other value (rejected).
std::optional<bool> IgnoreAssetsOf(const std::optional<std::string>& value);

/// Why setup rejects a `Target` element: the line of its first rejected
/// attribute (message 9, 10 or 11) as the host receives it; absent when setup
/// accepts every attribute. What `DeployTarget::setup` prints, without a run.
std::optional<std::string> TargetRejection(const platform::XmlNode& target);

}  // namespace deploycore
