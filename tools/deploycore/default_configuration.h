#pragma once

#include "check_warning.h"
#include "project_location.h"

namespace deploycore::cli {

/// The command reads <stem>.deploy for "default" as for no -c (both publish
/// into .deploy/default). A <stem>.default.deploy beside it is read only by
/// a host that names the configuration "default", into that same folder: a
/// warning on the project's deploy file says so, since a publish of either
/// deletes what the other published.
CheckWarnings CheckDefaultConfigurationFiles(const ProjectLocation& project);

}  // namespace deploycore::cli
