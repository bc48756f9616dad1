#pragma once

#include <string>
#include <vector>

#include "check/checked_project.h"
#include "check/finding.h"
#include "check/target_findings.h"

namespace platform {
class XmlNode;
struct XmlSourceMap;
}  // namespace platform

namespace deploycore::check {

/// What the library finds when it reads the rules of a deploy file the way a
/// publication does (nothing on disk changes).
struct RulesCheck {
  /// A platform that stops the run (no name, or one that is no folder name)
  /// or has no target, a target the library rejects or whose deploy rule
  /// finds no file, a pattern that matches no file.
  Findings warnings;
  /// The configuration files (library paths) the targets plan to publish.
  std::vector<std::string> configFiles;
};

/// Reads the platforms and targets of a parsed deploy file of `project`;
/// `map` (of the same text) places the warnings; `files` says where the
/// patterns' matches and the planned files come from.
RulesCheck CheckTargetRules(const platform::XmlNode& document, const platform::XmlSourceMap& map,
                            const CheckedProject& project,
                            const TargetFiles& files = TargetFiles::Walked());

}  // namespace deploycore::check
