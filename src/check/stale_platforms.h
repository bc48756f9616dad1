#pragma once

#include <string>
#include <vector>

#include "check/checked_project.h"
#include "check/finding.h"

namespace deploycore::check {

/// The folders below .deploy\<configuration>\ that no platform of the deploy
/// file names any more (a platform renamed or removed): what they hold stays
/// published and no run cleans it. None when the deploy file can not be read
/// or names no platform, so that nothing is taken for stale by mistake. A
/// link is no folder a run made: it is left out.
std::vector<std::string> StalePlatformFolders(const CheckedProject& project);

/// A warning (stale-platform-folder) for each such folder.
Findings CheckStalePlatformFolders(const CheckedProject& project);

}  // namespace deploycore::check
