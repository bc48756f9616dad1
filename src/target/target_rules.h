#pragma once

#include <optional>
#include <string>

namespace deploycore {

/// The deploy rule of a `Target` element as setup takes it: "all-files",
/// "build-result" or "all" in any letter case, given in lower case; absent
/// for any other value and for none (both are rejected).
std::optional<std::string> DeployRuleOf(const std::optional<std::string>& value);

/// Whether a `Target` element's ignore-assets value leaves its assets folder
/// out: "yes" or "no" in any letter case, and no value means "no"; absent for
/// any other value (rejected).
std::optional<bool> IgnoreAssetsOf(const std::optional<std::string>& value);

}  // namespace deploycore
