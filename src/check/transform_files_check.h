#pragma once

#include <string>
#include <vector>

#include "check/checked_project.h"
#include "check/finding.h"

namespace deploycore::check {

/// The transform files beside the given configuration files (library paths)
/// that no publication of the project uses: "web.config.staging.deploy" when
/// the project has no deploy file for the configuration staging; and a name
/// that differs only in letter case from the one a publication looks for,
/// saying whether it is used (on Linux only while no file has the exact name
/// and no other has it in other letters). Reads each folder once.
Findings CheckTransformFiles(const std::vector<std::string>& configFiles,
                             const CheckedProject& project);

}  // namespace deploycore::check
