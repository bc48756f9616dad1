#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "process_runner.h"
#include "project_model.h"

namespace deploycore::cli {

/// The host's per-target preparation or finalization: runs the command the
/// project model names for the target and step, if any, in the project
/// folder, with DEPLOYCORE_TARGET, DEPLOYCORE_CONFIGURATION and
/// DEPLOYCORE_STEP set. A target without a command (or without a name) has
/// nothing to do and succeeds.
class TargetCommandHost {
 public:
  using Runner = std::function<CommandResult(const TargetCommand&, const std::filesystem::path&)>;

  TargetCommandHost(const ProjectModel& model, TargetStep step, std::string configuration,
                    std::ostream& out, std::ostream& err, bool quiet, Runner runner = RunCommand);

  /// True when the target's command succeeded or it has none.
  bool run(const std::optional<std::string>& target);

  int commandsRun() const { return _CommandsRun; }

 private:
  const ProjectModel& _Model;
  TargetStep _Step;
  std::string _Configuration;
  std::ostream& _Out;
  std::ostream& _Err;
  bool _Quiet;
  Runner _Runner;
  int _CommandsRun = 0;
};

}  // namespace deploycore::cli
