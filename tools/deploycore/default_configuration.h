#pragma once

#include <optional>
#include <string>

#include "check_warning.h"
#include "project_location.h"

namespace deploycore::cli {

/// No -c and -c default both publish into .deploy/default, yet read two deploy
/// files: <stem>.deploy and <stem>.default.deploy. The other one of the two,
/// for the project's configuration ("" or "default"), when it exists; absent
/// for any other configuration or when it does not.
std::optional<std::string> OtherDefaultDeployFile(const ProjectLocation& project);

/// A warning on the project's deploy file when the other one exists too: a
/// run of either deletes what the other published.
CheckWarnings CheckDefaultConfigurationFiles(const ProjectLocation& project);

/// For a missing deploy file of -c default while <stem>.deploy exists: the
/// sentence that says that no -c reads that one; "" otherwise.
std::string MissingDefaultDeployFileHint(const ProjectLocation& project);

}  // namespace deploycore::cli
