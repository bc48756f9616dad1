// publish: one run of the core over the project, with a summary of what it
// did, made from what the core's observer was told. A dry run hands a
// DryRunFileSystem to the core, so the very same run happens with every
// change only pretended. With --library the run goes through a library
// loaded from a file, and the summary counts its printed lines.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "check_warning.h"
#include "commands.h"
#include "deploy_file_check.h"
#include "deployer/c_interface.h"
#include "deployer_library.h"
#include "host_bridges.h"
#include "interrupts.h"
#include "messages/message_table.h"
#include "platform/copy_progress.h"
#include "platform/dry_run_file_system.h"
#include "platform/durable_file_system.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "progress_line.h"
#include "project_location.h"
#include "publish_summary.h"
#include "run_record.h"
#include "run_report.h"
#include "shown_text.h"

#include "terminal.h"

namespace deploycore::cli {

namespace {

/// The progress line on a terminal (where the lines go), unless CI, -q or
/// a dumb terminal; --progress asks for it even then, and for plain periodic
/// lines on standard error where the lines go to no terminal.
ProgressLine::Mode ProgressModeOf(const Invocation& invocation, std::FILE* lines) {
  if (invocation.libraryFile) return ProgressLine::Mode::Off;
  const char* term = std::getenv("TERM");
  const bool dumb = term != nullptr && std::string(term) == "dumb";
  const bool terminal = IsTerminal(lines) && !dumb;
  if (invocation.progress) return terminal ? ProgressLine::Mode::Live : ProgressLine::Mode::Plain;
  return terminal && !invocation.verbosity.quiet && !RunsInContinuousIntegration()
             ? ProgressLine::Mode::Live
             : ProgressLine::Mode::Off;
}

/// The size of a file the run copied or wrote, as the file system the run
/// used sees it (the pretended one in a dry run).
std::optional<std::uint64_t> SizeOf(platform::FileSystem& fileSystem,
                                    const std::string& nativePath) {
  // The path is a name: a listing would read its `*` and `?` as wildcards.
  const std::optional<platform::DirectoryRow> row =
      fileSystem.entryRow(platform::FromNativePath(nativePath));
  if (!row || row->attributes.isFolder()) return std::nullopt;
  return row->size;
}

/// Where the library's lines of a run went, as the closing error line names
/// them: "the lines above" only where they are above it (both streams on the
/// terminal, or the lines on standard error with --report -); else the
/// stream, and the report that holds every file's action too.
std::string WhereTheLinesAre(const Invocation& invocation) {
  const bool linesOnErr = ReportGoesToStandardOutput(invocation);
  std::string where = linesOnErr || (IsTerminal(stdout) && IsTerminal(stderr))
                          ? "the lines above"
                          : "the lines on standard output";
  if (invocation.reportFile && !linesOnErr) {
    where += " and the report " + ShownName(*invocation.reportFile);
  }
  return where;
}

void ExplainFailure(const Invocation& invocation, const ProjectLocation& project,
                    const ProjectModelBridge& model, std::ostream& err) {
  if (!DeployFileExists(project)) {
    err << "deploycore: error: no deploy file " << ShownName(DisplayPath(project.deployFile))
        << " for the project file " << ShownName(project.fileName) << " and the configuration "
        << (project.configuration.empty() ? "default" : ShownName(project.configuration)) << "\n";
    return;
  }
  // The library finds no deploy file there and, as for a project not set up
  // for publishing, says nothing.
  if (platform::NativeFileSystem()
          .attributes(platform::FromNativePath(project.deployFile.string()))
          .isFolder()) {
    err << "deploycore: error: the deploy file " << ShownName(DisplayPath(project.deployFile))
        << " is a folder, not a file\n";
    return;
  }
  err << "deploycore: error: publishing failed; " << WhereTheLinesAre(invocation) << " say why\n";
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

/// Checks the deploy file first and shows the findings on standard error;
/// an exit code when they stop the run: an error always (1), a warning with
/// --strict (4). Those that need the files wait for the run
/// (ShowWarningsAboutFiles), which collects and plans them anyway; an
/// interrupt during the check stops the run too. A deploy
/// file that is not well-formed is left to the library to report.
std::optional<int> PassesCheck(const Invocation& invocation, const ProjectLocation& project,
                               const ProjectModel& model, std::ostream& err,
                               CheckWarnings& warnings) {
  // What --prune removes next is not worth a warning.
  std::vector<std::string> ignored = invocation.ignore;
  if (invocation.prune) ignored.emplace_back("stale-platform-folder");
  const auto check = [&](const TargetFiles& files) {
    warnings = CheckDeployFile(project, model, files, ignored).warnings;
    std::erase_if(warnings, [](const CheckWarning& warning) {
      return warning.code == "malformed-deploy-file";
    });
    return static_cast<std::size_t>(std::count_if(
        warnings.begin(), warnings.end(),
        [](const CheckWarning& warning) { return warning.severity == Severity::Error; }));
  };
  std::size_t errors =
      check(ChecksEverythingFirst(invocation) ? TargetFiles::Walked() : TargetFiles::Nowhere());
  // Nothing is published then: the whole check is shown, files and all.
  if (errors > 0 && !ChecksEverythingFirst(invocation) && !Interrupted()) {
    errors = check(TargetFiles::Walked());
  }
  // An interrupt stopped the check's walks: what they missed is no finding,
  // and the caller ends the run as interrupted.
  if (Interrupted()) {
    warnings.clear();
    return int{kExitFailed};
  }
  const bool stop = errors > 0 || (invocation.strict && !warnings.empty());
  if (!invocation.verbosity.quiet || stop) {
    for (const CheckWarning& warning : warnings) err << FormatWarning(warning) << "\n";
  }
  if (errors > 0) {
    err << "deploycore: error: the deploy file check found " << errors
        << (errors == 1 ? " error" : " errors") << "; nothing was published\n";
    return int{kExitFailed};
  }
  if (stop) {
    err << "deploycore: error: the deploy file check found " << warnings.size()
        << (warnings.size() == 1 ? " warning" : " warnings")
        << "; nothing was published (--strict)\n";
    return int{kExitWarnings};
  }
  return std::nullopt;
}

/// --prune: removes the platform folders no platform names any more (with
/// --dry-run only says which); a line for each on standard error. False when
/// one could not be removed.
bool Prune(const Invocation& invocation, const ProjectLocation& project, const ProjectModel& model,
           std::ostream& err) {
  bool ok = true;
  for (const std::filesystem::path& folder : StalePlatformFolders(project, model)) {
    if (invocation.dryRun) {
      err << "deploycore: would remove " << DisplayPath(folder)
          << ": no platform of the deploy file publishes into it (--prune, --dry-run)\n";
      continue;
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error) {
      err << "deploycore: error: " << DisplayPath(folder)
          << " can not be removed: " << error.message() << "\n";
      ok = false;
    } else {
      err << "deploycore: removed " << DisplayPath(folder)
          << ": no platform of the deploy file publishes into it (--prune)\n";
    }
  }
  return ok;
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
      CheckDeployFile(project, model, found ? TargetFiles::FoundBy(*found) : TargetFiles::Walked(),
                      invocation.ignore)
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

/// The file system handed to the linked core: one that pretends (dry run),
/// one that flushes every file (durable), or the native one.
class ChosenFileSystem {
 public:
  explicit ChosenFileSystem(const Invocation& invocation) {
    if (invocation.dryRun) {
      _DryRun.emplace(platform::NativeFileSystem());
    } else if (invocation.durable) {
      _Durable.emplace(platform::NativeFileSystem());
    }
  }
  platform::FileSystem& used() {
    return _DryRun    ? static_cast<platform::FileSystem&>(*_DryRun)
           : _Durable ? static_cast<platform::FileSystem&>(*_Durable)
                      : platform::NativeFileSystem();
  }
  /// Flushes the folders a durable run changed; the one it could not flush.
  std::optional<platform::FolderFlushFailure> flushChangedFolders() {
    return _Durable ? _Durable->flushChangedFolders() : std::nullopt;
  }
  std::string errorText(std::uint32_t code) { return used().errorText(code); }

 private:
  std::optional<platform::DryRunFileSystem> _DryRun;
  std::optional<platform::DurableFileSystem> _Durable;
};

/// Where the run's lines and its progress go, and what counts them: the
/// core's observer for the linked core, the printed lines for a loaded one.
class RunOutput {
 public:
  RunOutput(const Invocation& invocation, const ProjectLocation& project, bool loaded,
            std::ostream& out, std::ostream& err, RunRecord& record)
      : _Output(out, invocation.verbosity),
        _LineSummary(project.projectDir),
        _LinesFile(ReportGoesToStandardOutput(invocation) ? stderr : stdout),
        _ProgressMode(ProgressModeOf(invocation, _LinesFile)),
        _Progress(_ProgressMode == ProgressLine::Mode::Plain ? err : out, _ProgressMode,
                  platform::CopiedBytes, true, TerminalColumns(_LinesFile)) {
    if (loaded) {
      _Output.addObserver(
          [this](Level level, std::string_view line) { _LineSummary.observe(line, level); });
      _Output.judgeChangesByMessageNumber();
    } else {
      FollowTheCore(record, _Output, _Progress);
      // A line per file up to date, a million in a large tree, that would not be shown.
      if (!_Output.showsUnchangedVerboseLines()) record.dropVerboseLinesOf(kMessageUpToDate);
    }
    if (_ProgressMode == ProgressLine::Mode::Live) {
      _Output.setShowThrough(
          [this](const std::function<void()>& write) { _Progress.around(write); });
    }
  }
  ConsoleOutput& output() { return _Output; }
  ProgressLine& progress() { return _Progress; }
  const PublishSummary& lineSummary() const { return _LineSummary; }

 private:
  ConsoleOutput _Output;
  PublishSummary _LineSummary;
  std::FILE* const _LinesFile;
  const ProgressLine::Mode _ProgressMode;
  ProgressLine _Progress;
};

/// Reads the model and runs the check and the prune that come before a
/// publish; the exit code when the run ends there.
std::optional<int> BeforeThePublish(const Invocation& invocation, const ProjectLocation& project,
                                    ProjectModel& model, std::ostream& out, std::ostream& err,
                                    ReportFacts& facts) {
  if (!LoadProjectModel(invocation, project, model, err)) return kExitUsage;
  model.useWorkers(invocation.jobs);
  if (invocation.reportFile) facts.record.keepDetails();
  if (const std::optional<int> stopped =
          PassesCheck(invocation, project, model, err, facts.warnings)) {
    return Interrupted() ? EndInterrupted(invocation, facts.record.counts(), 0, out, err)
                         : *stopped;
  }
  // A folder that can not be pruned ends the run before it changes more.
  if (invocation.prune && !Prune(invocation, project, model, err)) {
    err << "deploycore: error: nothing was published (--prune)\n";
    return kExitFailed;
  }
  return std::nullopt;
}

/// How the core's run went.
struct CoreRun {
  bool published = false;
  double elapsed = 0;  ///< seconds
};

/// One run of the core (the linked one on `fileSystem`, or the loaded
/// `library`), its lines going to `output`.
CoreRun RunTheCore(const Invocation& invocation, const ProjectLocation& project,
                   DeployerLibrary& library, platform::FileSystem& fileSystem,
                   ProjectModelBridge& modelBridge, RunOutput& output, ReportFacts& facts) {
  const bool loaded = invocation.libraryFile.has_value();
  // Debug lines show only with -d (no error line is one), so without it the
  // library need not make them; a loaded library's debug lines tell the
  // include-once files it kept.
  PrinterBridge printer(output.output(), invocation.verbosity.debug || loaded);
  library.setPrinter(printer.get());
  const auto start = std::chrono::steady_clock::now();
  const bool published =
      (loaded ? library.deployer()->run(project.projectDir.c_str(), project.fileName.c_str(),
                                        modelBridge.get(), project.configuration.c_str(), nullptr)
              : RunOnFileSystem(fileSystem, project.projectDir.c_str(), project.fileName.c_str(),
                                modelBridge.get(), project.configuration.c_str(), &facts.record,
                                invocation.jobs, !invocation.noWait, &modelBridge)) != 0;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  library.setPrinter(nullptr);
  return {published, elapsed.count()};
}

/// The summary and the exit code of a run that was not interrupted.
int EndOfTheRun(const Invocation& invocation, const ProjectLocation& project, const CoreRun& run,
                const PublishCounts& counts,
                const std::optional<platform::FolderFlushFailure>& unflushed,
                ChosenFileSystem& fileSystem, ProjectModelBridge& modelBridge, std::ostream& out,
                std::ostream& err) {
  if (!run.published) {
    ExplainFailure(invocation, project, modelBridge, err);
    return kExitFailed;
  }
  if (!invocation.verbosity.quiet) {
    const PublishSummary::Style style{invocation.dryRun, invocation.rawBytes, false};
    out << PublishSummary::Format(counts, run.elapsed, style) << "\n";
  }
  if (unflushed) {
    err << "deploycore: error: the folder " << ShownName(platform::ToNativePath(unflushed->path))
        << " could not be flushed to disk: " << fileSystem.errorText(unflushed->error) << "\n";
    return kExitPartly;
  }
  if (counts.failed > 0) {
    err << "deploycore: error: " << counts.failed
        << (counts.failed == 1 ? " file or folder" : " files or folders")
        << " could not be copied, written or deleted; " << WhereTheLinesAre(invocation)
        << " say which\n";
    return kExitPartly;
  }
  return kExitPublished;
}

int Publish(const Invocation& invocation, std::ostream& out, std::ostream& err,
            ReportFacts& facts) {
  const ProjectLocation project = LocateProject(invocation.projectFile, invocation.configuration);
  facts.projectFile = project.projectFile.string();
  facts.configuration = project.configuration.empty() ? "default" : project.configuration;
  ProjectModel model(project.projectFile.parent_path());
  if (const std::optional<int> ended =
          BeforeThePublish(invocation, project, model, out, err, facts)) {
    return *ended;
  }
  // The core linked into the command, unless --library names a file to load
  // as a host does: then the command sees only the printed lines.
  std::unique_ptr<DeployerLibrary> library = ChosenDeployerLibrary(invocation.libraryFile, err);
  if (!library) return kExitFailed;
  if (invocation.libraryFile) facts.core = *invocation.libraryFile;
  const bool loaded = invocation.libraryFile.has_value();
  ChosenFileSystem fileSystem(invocation);
  RunOutput output(invocation, project, loaded, out, err, facts.record);
  ProjectModelBridge modelBridge(model);
  const CoreRun run =
      RunTheCore(invocation, project, *library, fileSystem.used(), modelBridge, output, facts);
  output.progress().finish();
  out.flush();
  const std::optional<platform::FolderFlushFailure> unflushed = fileSystem.flushChangedFolders();
  const bool interrupted = Interrupted();
  ShowWarningsAboutFiles(invocation, project, model, facts.record, interrupted, err,
                         facts.warnings);
  platform::FileSystem& used = fileSystem.used();
  const PublishCounts counts = loaded
                                   ? output.lineSummary().counts([&used](const std::string& path) {
                                       return SizeOf(used, path);
                                     })
                                   : facts.record.counts();
  facts.totals = counts;
  facts.totalsFromLines = loaded;
  if (interrupted) return EndInterrupted(invocation, counts, run.elapsed, out, err);
  return EndOfTheRun(invocation, project, run, counts, unflushed, fileSystem, modelBridge, out,
                     err);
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
