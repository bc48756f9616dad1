#pragma once

#include "check/checked_project.h"
#include "check/finding.h"

namespace deploycore::check {

/// A project without a configuration reads <stem>.deploy, as one that names
/// the configuration "default" does (both publish into .deploy/default). A
/// <stem>.default.deploy beside it is read only by a host that names the
/// configuration "default", into that same folder: a warning on the
/// project's deploy file says so, since a publish of either deletes what the
/// other published.
Findings CheckDefaultConfigurationFiles(const CheckedProject& project);

}  // namespace deploycore::check
