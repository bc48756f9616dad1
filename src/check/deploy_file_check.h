#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/checked_project.h"
#include "check/finding.h"
#include "check/target_findings.h"

namespace deploycore::check {

/// The outcome of checking a project's deploy file.
struct DeployFileCheck {
  /// False when there is no deploy file; one that is not well-formed gives
  /// the error malformed-deploy-file instead.
  bool readable = false;
  std::string error;  ///< why the deploy file could not be read
  /// The deploy file's own warnings in the order of their lines, then those
  /// about transform files.
  Findings warnings;
};

/// Checks the deploy file a publication of `project` reads, through its file
/// system and without changing anything: names the library does not read, platforms that stop the
/// run or have no target, rejected targets, patterns that match no file, and
/// transform files beside the planned configuration files that no
/// configuration uses, and what merging them would meet. `files` says where
/// the warnings that need the files come from (walked by default). The
/// findings of the codes in `ignored` are left out, and so are those of the
/// deploy file that a comment `<!-- deploycore: ignore CODE... -->` on their
/// line or the line before names.
DeployFileCheck CheckDeployFile(const CheckedProject& project,
                                const TargetFiles& files = TargetFiles::Walked(),
                                const std::vector<std::string>& ignored = {});

}  // namespace deploycore::check
