// publish: one run of the core over the project, with a summary of what it
// did, made from what the core's observer was told. A dry run hands a
// DryRunFileSystem to the core, so the very same run happens with every
// change only pretended. With --library the run goes through a library
// loaded from a file, and the summary counts its printed lines.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "check_warning.h"
#include "commands.h"
#include "default_configuration.h"
#include "deploy_file_check.h"
#include "deployer/c_interface.h"
#include "deployer_library.h"
#include "host_bridges.h"
#include "interrupts.h"
#include "messages/message_table.h"
#include "platform/dry_run_file_system.h"
#include "platform/durable_file_system.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "progress_line.h"
#include "project_location.h"
#include "publish_summary.h"
#include "run_record.h"
#include "run_report.h"
#include "terminal.h"

namespace deploycore::cli {

namespace {

bool WantsProgress(const Verbosity& verbosity, std::FILE* lines) {
  const char* term = std::getenv("TERM");
  const bool dumb = term != nullptr && std::string(term) == "dumb";
  return !verbosity.quiet && !dumb && IsTerminal(lines) && !RunsInContinuousIntegration();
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
        << (project.configuration.empty() ? "default" : project.configuration)
        << MissingDefaultDeployFileHint(project) << "\n";
    return;
  }
  err << "deploycore: error: publishing failed; the lines above say why\n";
  if (!model.emptyAnswers().empty()) {
    err << "deploycore: error: the project model has no files for " << model.emptyAnswers().back()
        << "\n";
  }
}

/// Whether the whole deploy file check, files and all, comes before the run:
/// --strict promises that nothing changes after a warning, and a library
/// loaded from a file tells nothing of what its run collects.
bool ChecksEverythingFirst(const Invocation& invocation) {
  return invocation.strict || invocation.libraryFile.has_value();
}

/// Checks the deploy file first and shows the warnings on standard error;
/// false when they stop the run (--strict). Those that need the files wait
/// for the run (ShowWarningsAboutFiles), which collects and plans them anyway.
/// An unreadable deploy file is left to the library to report.
bool PassesCheck(const Invocation& invocation, const ProjectLocation& project,
                 const ProjectModel& model, std::ostream& err, CheckWarnings& warnings) {
  const TargetFiles files =
      ChecksEverythingFirst(invocation) ? TargetFiles::Walked() : TargetFiles::Nowhere();
  warnings = CheckDeployFile(project, model, files).warnings;
  // An interrupt stopped the check's walks: what they missed is no warning.
  if (Interrupted()) {
    warnings.clear();
    return false;
  }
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

/// After the run: the check's warnings that need the files, made from what
/// the run collected and planned; the files are walked again only when the
/// run stopped before it planned every target (not after an interrupt).
/// `warnings` becomes the whole check's, as `check` gives them.
void ShowWarningsAboutFiles(const Invocation& invocation, const ProjectLocation& project,
                            const ProjectModel& model, const RunRecord& record, bool interrupted,
                            std::ostream& err, CheckWarnings& warnings) {
  if (ChecksEverythingFirst(invocation)) return;
  const bool quiet = invocation.verbosity.quiet;
  if (quiet && !invocation.reportFile) return;  // shown nowhere
  const RunFindings* found = record.findings();
  if (!found && interrupted) return;
  warnings =
      CheckDeployFile(project, model, found ? TargetFiles::FoundBy(*found) : TargetFiles::Walked())
          .warnings;
  if (quiet) return;
  for (const CheckWarning& warning : warnings) {
    if (warning.aboutFiles) err << FormatWarning(warning) << "\n";
  }
}

/// The planned copies of a target: how many files, how many bytes.
void AddPlannedCopies(const TargetPlan& plan, ProgressLine& progress) {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  for (const PlannedFile& file : plan.files) {
    if (!file.toCopy) continue;
    ++files;
    bytes += file.size.value_or(0);
  }
  progress.planned(files, bytes);
}

/// A planned copy that is done, well or not (a failure of the plan phase
/// was never a planned copy).
bool EndsAPlannedCopy(const FileEvent& event) {
  switch (event.action) {
    case FileAction::Copied:
    case FileAction::Merged:
      return true;
    case FileAction::Failed:
      return event.reason == ActionReason::Error || event.reason == ActionReason::FolderNotMade ||
             event.reason == ActionReason::Interrupted ||
             event.reason == ActionReason::SourceChangedWhileCopied;
    default:
      return false;
  }
}

/// Lets the console and the progress line follow what the core tells.
void FollowTheCore(RunRecord& record, ConsoleOutput& output, ProgressLine& progress) {
  record.onPlan([&progress](const TargetPlan& plan) { AddPlannedCopies(plan, progress); });
  record.onFile([&output, &progress](const FileEvent& event) {
    const FileAction action = event.action;
    if (action == FileAction::Copied || action == FileAction::Merged ||
        action == FileAction::Deleted) {
      output.markNextLineChanged();
    }
    if (EndsAPlannedCopy(event)) progress.fileDone(event.bytes);
  });
}

/// The end of an interrupted run: the summary of what was done so far, and
/// the exit code of the signal.
int EndInterrupted(const Invocation& invocation, const PublishCounts& counts, double elapsed,
                   std::ostream& out, std::ostream& err) {
  if (!invocation.verbosity.quiet) {
    const PublishSummary::Style style{invocation.dryRun, invocation.rawBytes, true};
    out << PublishSummary::Format(counts, elapsed, style) << "\n";
  }
  err << "deploycore: error: interrupted; the files copied so far are in place, and the next "
         "run copies the rest\n";
  return InterruptExitCode();
}

int Publish(const Invocation& invocation, std::ostream& out, std::ostream& err,
            ReportFacts& facts) {
  const ProjectLocation project = LocateProject(invocation.projectFile, invocation.configuration);
  facts.projectFile = project.projectFile.string();
  facts.configuration = project.configuration.empty() ? "default" : project.configuration;
  ProjectModel model(project.projectFile.parent_path());
  if (!LoadProjectModel(invocation, project, model, err)) return kExitUsage;
  if (invocation.reportFile) facts.record.keepDetails();
  if (!PassesCheck(invocation, project, model, err, facts.warnings)) {
    return Interrupted() ? EndInterrupted(invocation, facts.record.counts(), 0, out, err)
                         : kExitWarnings;
  }

  // The core linked into the command, unless --library names a file to load
  // as a host does: then the command sees only the printed lines.
  std::unique_ptr<DeployerLibrary> library = ChosenDeployerLibrary(invocation.libraryFile, err);
  if (!library) return kExitFailed;
  if (invocation.libraryFile) facts.core = *invocation.libraryFile;
  const bool loaded = invocation.libraryFile.has_value();
  // The linked core may be handed another file system: one that pretends
  // (dry run) or one that flushes every file (durable).
  std::optional<platform::DryRunFileSystem> dryRun;
  std::optional<platform::DurableFileSystem> durable;
  if (invocation.dryRun) {
    dryRun.emplace(platform::NativeFileSystem());
  } else if (invocation.durable) {
    durable.emplace(platform::NativeFileSystem());
  }
  platform::FileSystem& used = dryRun    ? static_cast<platform::FileSystem&>(*dryRun)
                               : durable ? static_cast<platform::FileSystem&>(*durable)
                                         : platform::NativeFileSystem();

  ConsoleOutput output(out, invocation.verbosity);
  PublishSummary lineSummary(project.projectDir);
  ProgressLine progress(
      out, !loaded && WantsProgress(invocation.verbosity,
                                    ReportGoesToStandardOutput(invocation) ? stderr : stdout));
  if (loaded) {
    output.addObserver([&](Level, std::string_view line) { lineSummary.observe(line); });
    output.judgeChangesByMessageNumber();
  } else {
    FollowTheCore(facts.record, output, progress);
    // A line per file up to date, a million in a large tree, that would not be shown.
    if (!output.showsUnchangedVerboseLines()) facts.record.dropVerboseLinesOf(kMessageUpToDate);
  }
  output.setBeforeShow([&] { progress.clear(); });
  // Debug lines show only with -d (no error line is one), so without it the
  // library need not make them.
  PrinterBridge printer(output, invocation.verbosity.debug);
  ProjectModelBridge modelBridge(model);

  library->setPrinter(printer.get());
  const auto start = std::chrono::steady_clock::now();
  const bool published =
      (loaded ? library->deployer()->run(project.projectDir.c_str(), project.fileName.c_str(),
                                         modelBridge.get(), project.configuration.c_str(), nullptr)
              : RunOnFileSystem(used, project.projectDir.c_str(), project.fileName.c_str(),
                                modelBridge.get(), project.configuration.c_str(), &facts.record,
                                invocation.jobs, !invocation.noWait)) != 0;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  library->setPrinter(nullptr);
  progress.clear();
  out.flush();
  const std::optional<platform::FolderFlushFailure> unflushed =
      durable ? durable->flushChangedFolders() : std::nullopt;
  const bool interrupted = Interrupted();
  ShowWarningsAboutFiles(invocation, project, model, facts.record, interrupted, err,
                         facts.warnings);

  const PublishCounts counts =
      loaded ? lineSummary.counts([&used](const std::string& path) { return SizeOf(used, path); })
             : facts.record.counts();
  facts.totals = counts;
  facts.totalsFromLines = loaded;
  const PublishSummary::Style style{invocation.dryRun, invocation.rawBytes, interrupted};
  if (interrupted) return EndInterrupted(invocation, counts, elapsed.count(), out, err);
  if (!published) {
    ExplainFailure(project, modelBridge, err);
    return kExitFailed;
  }
  if (!invocation.verbosity.quiet) {
    out << PublishSummary::Format(counts, elapsed.count(), style) << "\n";
  }
  if (unflushed) {
    err << "deploycore: error: the folder " << platform::ToNativePath(unflushed->path)
        << " could not be flushed to disk: " << durable->errorText(unflushed->error) << "\n";
    return kExitPartly;
  }
  if (counts.failed > 0) {
    err << "deploycore: error: " << counts.failed
        << (counts.failed == 1 ? " file or folder" : " files or folders")
        << " could not be copied, written or deleted; the lines above say which\n";
    return kExitPartly;
  }
  return kExitPublished;
}

}  // namespace

int RunPublish(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  // Before anything else, so that an interrupt at any moment (the check
  // before a --strict run too) ends with the summary and the report. A
  // loaded library has a core of its own, which an interrupt cannot reach:
  // there it ends the process as it always does.
  std::optional<InterruptGuard> interrupts;
  if (!invocation.libraryFile) interrupts.emplace();
  return ReportedRun(invocation, out, err, [&](std::ostream& lines, ReportFacts& facts) {
    return Publish(invocation, lines, err, facts);
  });
}

}  // namespace deploycore::cli
