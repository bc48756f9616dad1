#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "check/deploy_file_check.h"
#include "project_location.h"
#include "project_model.h"

namespace deploycore::cli {

using check::DeployFileCheck;
using check::RunFindings;
using check::TargetFiles;
using check::TargetFindings;

/// The library's check of the deploy file a publication of `project` reads
/// (see check/deploy_file_check.h), on the disk and with the command's model.
DeployFileCheck CheckDeployFile(const ProjectLocation& project, const ProjectModel& model,
                                const TargetFiles& files = TargetFiles::Walked(),
                                const std::vector<std::string>& ignored = {});

/// The folders below .deploy/<configuration>/ that no platform names any
/// more (check/stale_platforms.h), as native paths.
std::vector<std::filesystem::path> StalePlatformFolders(const ProjectLocation& project,
                                                        const ProjectModel& model);

}  // namespace deploycore::cli
