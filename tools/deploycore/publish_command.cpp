// publish: one run of the library over the project, with a summary of what it
// did. A dry run hands a DryRunFileSystem to the core linked into the
// command, so the very same run happens with every change only pretended.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "check_warning.h"
#include "commands.h"
#include "deploy_file_check.h"
#include "deployer/c_interface.h"
#include "deployer_library.h"
#include "host_bridges.h"
#include "platform/dry_run_file_system.h"
#include "platform/durable_file_system.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "progress_line.h"
#include "project_location.h"
#include "publish_summary.h"
#include "terminal.h"

namespace deploycore::cli {

namespace {

bool WantsProgress(const Verbosity& verbosity) {
  const char* term = std::getenv("TERM");
  const bool dumb = term != nullptr && std::string(term) == "dumb";
  return !verbosity.quiet && !dumb && IsTerminal(stdout) && !RunsInContinuousIntegration();
}

/// The size of a file the run copied or wrote, as the file system the run
/// used sees it (the pretended one in a dry run).
std::optional<std::uint64_t> SizeOf(platform::FileSystem& fileSystem,
                                    const std::string& nativePath) {
  const std::vector<platform::DirectoryRow> rows =
      fileSystem.listDirectory(platform::FromNativePath(nativePath), std::nullopt);
  if (rows.size() != 1) return std::nullopt;
  return rows.front().size;
}

void ExplainFailure(const ProjectLocation& project, const ProjectModelBridge& model,
                    std::ostream& err) {
  std::error_code error;
  if (!std::filesystem::exists(project.deployFile, error)) {
    err << "deploycore: error: no deploy file " << DisplayPath(project.deployFile)
        << " for the project file " << project.fileName << " and the configuration "
        << (project.configuration.empty() ? "default" : project.configuration) << "\n";
    return;
  }
  err << "deploycore: error: publishing failed; the lines above say why (a target whose deploy "
         "rule finds no file stops the run without a line)\n";
  if (!model.emptyAnswers().empty()) {
    err << "deploycore: error: the project model has no files for " << model.emptyAnswers().back()
        << "\n";
  }
}

/// Checks the deploy file first and shows the warnings on standard error;
/// false when they stop the run (--strict). An unreadable deploy file is left
/// to the library to report.
bool PassesCheck(const Invocation& invocation, const ProjectLocation& project,
                 const ProjectModel& model, std::ostream& err) {
  const CheckWarnings warnings = CheckDeployFile(project, model).warnings;
  const bool stop = invocation.strict && !warnings.empty();
  if (!invocation.verbosity.quiet || stop) {
    for (const CheckWarning& warning : warnings) err << FormatWarning(warning) << "\n";
  }
  if (stop) {
    err << "deploycore: error: the deploy file check found " << warnings.size()
        << " warnings; nothing was published (--strict)\n";
  }
  return !stop;
}

}  // namespace

int RunPublish(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const ProjectLocation project = LocateProject(invocation.projectFile, invocation.configuration);
  ProjectModel model(project.projectFile.parent_path());
  if (!LoadProjectModel(invocation, project, model, err)) return kExitUsage;
  if (!PassesCheck(invocation, project, model, err)) return kExitWarnings;

  std::unique_ptr<DeployerLibrary> library;
  std::optional<platform::DryRunFileSystem> dryRun;
  std::optional<platform::DurableFileSystem> durable;
  // Only a core in this process can be given another file system (on Windows
  // the DLL holds a core of its own).
  if (invocation.dryRun) {
    library = LinkedDeployerLibrary();
    dryRun.emplace(platform::NativeFileSystem());
  } else if (invocation.durable) {
    library = LinkedDeployerLibrary();
    durable.emplace(platform::NativeFileSystem());
  } else {
    std::string error;
    library = HostDeployerLibrary(error);
    if (!library) {
      err << "deploycore: error: " << error << "\n";
      return kExitFailed;
    }
  }

  ConsoleOutput output(out, invocation.verbosity);
  PublishSummary summary(project.projectDir);
  ProgressLine progress(out, WantsProgress(invocation.verbosity));
  output.addObserver([&](Level, std::string_view line) {
    summary.observe(line);
    progress.observe(line);
  });
  output.setBeforeShow([&] { progress.clear(); });
  PrinterBridge printer(output);
  ProjectModelBridge modelBridge(model);

  library->setPrinter(printer.get());
  const auto start = std::chrono::steady_clock::now();
  platform::FileSystem* handed = dryRun    ? static_cast<platform::FileSystem*>(&*dryRun)
                                 : durable ? static_cast<platform::FileSystem*>(&*durable)
                                           : nullptr;
  const bool published =
      (handed ? RunOnFileSystem(*handed, project.projectDir.c_str(), project.fileName.c_str(),
                                modelBridge.get(), project.configuration.c_str())
              : library->deployer()->run(project.projectDir.c_str(), project.fileName.c_str(),
                                         modelBridge.get(), project.configuration.c_str(),
                                         nullptr)) != 0;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  library->setPrinter(nullptr);
  progress.clear();
  out.flush();
  const std::optional<platform::FolderFlushFailure> unflushed =
      durable ? durable->flushChangedFolders() : std::nullopt;

  if (!published) {
    ExplainFailure(project, modelBridge, err);
    return kExitFailed;
  }
  platform::FileSystem& used = handed ? *handed : platform::NativeFileSystem();
  const PublishCounts counts =
      summary.counts([&used](const std::string& path) { return SizeOf(used, path); });
  if (!invocation.verbosity.quiet) {
    out << PublishSummary::Format(counts, elapsed.count(), invocation.dryRun) << "\n";
  }
  if (unflushed) {
    err << "deploycore: error: the folder " << platform::ToNativePath(unflushed->path)
        << " could not be flushed to disk: " << durable->errorText(unflushed->error) << "\n";
    return kExitPartly;
  }
  if (counts.failed > 0) {
    err << "deploycore: error: " << counts.failed
        << " files or folders could not be copied, written or deleted; the lines above say "
           "which\n";
    return kExitPartly;
  }
  return kExitPublished;
}

}  // namespace deploycore::cli
