#pragma once

#include <string>
#include <vector>

#include "check_warning.h"
#include "project_location.h"
#include "project_model.h"
#include "target_findings.h"

namespace platform {
class XmlNode;
struct XmlSourceMap;
}  // namespace platform

namespace deploycore::cli {

/// What the core linked into the command finds when it reads the rules of a
/// deploy file the way a publication does (nothing on disk changes).
struct RulesCheck {
  /// A platform that stops the run (no name, or one that is no folder name)
  /// or has no target, a target the library rejects or whose deploy rule
  /// finds no file, a pattern that matches no file.
  CheckWarnings warnings;
  /// The configuration files (library paths) the targets plan to publish.
  std::vector<std::string> configFiles;
};

/// Reads the platforms and targets of a parsed deploy file; `map` (of the
/// same text) places the warnings in the file shown as `file`; `files` says
/// where the patterns' matches and the planned files come from.
RulesCheck CheckTargetRules(const platform::XmlNode& document, const platform::XmlSourceMap& map,
                            const std::string& file, const ProjectLocation& project,
                            const ProjectModel& model,
                            const TargetFiles& files = TargetFiles::Walked());

}  // namespace deploycore::cli
