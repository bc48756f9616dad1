#pragma once

#include <string>
#include <vector>

#include "check_warning.h"
#include "project_location.h"

namespace deploycore::cli {

/// The transform files beside the given configuration files (library paths)
/// that no publication of the project uses: "web.config.staging.deploy" when
/// the project has no deploy file for the configuration staging, or a name
/// that differs only in letter case from the one a publication looks for
/// (found on Windows, not on Linux). Reads each folder once.
CheckWarnings CheckTransformFiles(const std::vector<std::string>& configFiles,
                                  const ProjectLocation& project);

}  // namespace deploycore::cli
