/*
 * Runs the command that the project model holds for a target and step, and turns its outcome into
 * true or false with a message on the error stream. The runner is handed in, so the process start
 * can be replaced.
 */
#include "target_commands.h"
#include "shown_text.h"

namespace deploycore::cli {

// The model and both streams are kept as references and must outlive the host.
TargetCommandHost::TargetCommandHost(const ProjectModel& model, TargetStep step,
                                     std::string configuration, std::ostream& out,
                                     std::ostream& err, bool quiet, Runner runner)
    : _Model(model),
      _Step(step),
      _Configuration(std::move(configuration)),
      _Out(out),
      _Err(err),
      _Quiet(quiet),
      _Runner(std::move(runner)) {}

bool TargetCommandHost::run(const std::optional<std::string>& target) {
  const TargetCommand* command = _Model.commandOf(target, _Step);
  // Everything below dereferences `target`, so this return also has to catch a target without a
  // name.
  if (command == nullptr) return true;
  const char* stepName = _Step == TargetStep::Prepare ? "prepare" : "finalize";
  if (!_Quiet) {
    _Out << stepName << " " << ShownName(*target) << ": " << ShownName(command->describe()) << "\n";
  }
  // Whatever the command writes follows what was written so far.
  _Out.flush();
  _Err.flush();
  // Set anew before each command, so that one target's command does not see the values of the
  // target before it.
  SetEnvironment("DEPLOYCORE_TARGET", *target);
  SetEnvironment("DEPLOYCORE_CONFIGURATION", _Configuration.empty() ? "default" : _Configuration);
  SetEnvironment("DEPLOYCORE_STEP", stepName);
  // Counted before the start, so commands that fail or never start are included.
  ++_CommandsRun;
  const CommandResult result = _Runner(*command, _Model.projectDir());
  if (!result.started) {
    _Err << "deploycore: error: the " << stepName << " command of target " << ShownName(*target)
         << " could not be started: " << result.error << "\n";
    return false;
  }
  if (result.exitCode != 0) {
    _Err << "deploycore: error: the " << stepName << " command of target " << ShownName(*target)
         << " failed with exit code " << result.exitCode << "\n";
    return false;
  }
  return true;
}

}  // namespace deploycore::cli
