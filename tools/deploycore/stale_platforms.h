#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "check_warning.h"
#include "project_location.h"

namespace deploycore::cli {

/// The folders below .deploy/<configuration>/ that no platform of the deploy
/// file names any more (a platform renamed or removed): what they hold stays
/// published and no run cleans it. None when the deploy file can not be read
/// or names no platform, so that nothing is taken for stale by mistake.
std::vector<std::filesystem::path> StalePlatformFolders(const ProjectLocation& project);

/// A warning (stale-platform-folder) for each such folder.
CheckWarnings CheckStalePlatformFolders(const ProjectLocation& project);

}  // namespace deploycore::cli
