// prepare and finalize: the library hands every target name of the deploy
// file to the command, which runs that target's command from the model.

#include <system_error>

#include "commands.h"
#include "deployer/deployer_driver.h"
#include "deployer_library.h"
#include "host_bridges.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "project_location.h"
#include "run_report.h"
#include "shown_text.h"

namespace deploycore::cli {

namespace {

/// False (after saying why) when the deploy file is missing or can't be read:
/// the library would find no targets and report nothing.
bool DeployFileIsReadable(const ProjectLocation& project, std::ostream& err) {
  // A missing file gets a message of its own, so the parser's reason is printed only for a file
  // that exists but fails to load.
  if (!DeployFileExists(project)) {
    err << "deploycore: error: no deploy file " << ShownName(DisplayPath(project.deployFile))
        << "\n";
    return false;
  }
  std::string reason;
  // The parsed document is dropped at once, since only success matters here. On a null result the
  // reason filled in by the reader completes the message.
  if (!Deployer::readDeployFile(platform::NativeFileSystem(),
                                platform::FromNativePath(project.deployFile.string()), &reason)) {
    err << "deploycore: error: the deploy file " << ShownName(DisplayPath(project.deployFile))
        << " can not be read: " << reason << "\n";
    return false;
  }
  return true;
}

}  // namespace

namespace {

// Everything that can fail without the library is checked first: the model, then the deploy file.
// A model that does not load gives kExitUsage, while each later failure gives kExitFailed.
int RunStep(const Invocation& invocation, std::ostream& out, std::ostream& err,
            ReportFacts& facts) {
  // Any subcommand other than Prepare counts as Finalize, so the caller must pass just these two.
  const TargetStep step =
      invocation.subcommand == Subcommand::Prepare ? TargetStep::Prepare : TargetStep::Finalize;
  const ProjectLocation project = LocateProject(invocation.projectFile, invocation.configuration);
  // The facts are set before the first return, so they are filled in even when the run stops
  // early.
  facts.projectFile = project.projectFile.string();
  facts.configuration = project.configuration.empty() ? "default" : project.configuration;
  ProjectModel model(project.projectFile.parent_path());
  if (!LoadProjectModel(invocation, project, model, err)) return kExitUsage;
  if (!DeployFileIsReadable(project, err)) return kExitFailed;

  std::unique_ptr<DeployerLibrary> library = ChosenDeployerLibrary(invocation.libraryFile, err);
  if (!library) return kExitFailed;
  if (invocation.libraryFile) facts.core = *invocation.libraryFile;
  // The bridge is built over the host, so the host is declared first. Locals are destroyed in
  // reverse order, which ends the bridge before the host it refers to.
  TargetCommandHost host(model, step, project.configuration, out, err, invocation.verbosity.quiet);
  DeploymentHostBridge bridge(host);
  const DeployerClass* deployer = library->deployer();
  const auto call = step == TargetStep::Prepare ? deployer->prepare : deployer->finalize;
  // The entry point returns zero for failure. The strings behind the c_str() pointers belong to
  // `project`, which outlives the call.
  const bool done = call(project.projectDir.c_str(), project.fileName.c_str(), bridge.get(),
                         project.configuration.c_str()) != 0;
  out.flush();
  if (!done) return kExitFailed;
  // A run in which no target had a command still succeeds. The line tells the user that nothing
  // was run, and the quiet option drops it.
  if (host.commandsRun() == 0 && !invocation.verbosity.quiet) {
    out << "No target has a " << (step == TargetStep::Prepare ? "prepare" : "finalize")
        << " command.\n";
  }
  return kExitPublished;
}

}  // namespace

// RunStep writes to the stream that ReportedRun hands to the callback, not straight to `out`.
// Errors bypass it and go directly to `err`.
int RunTargetStep(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return ReportedRun(invocation, out, err, [&](std::ostream& lines, ReportFacts& facts) {
    return RunStep(invocation, lines, err, facts);
  });
}

}  // namespace deploycore::cli
