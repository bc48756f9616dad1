/*
 * Defines the command line with CLI11 and turns the arguments into an Invocation. Building a
 * CommandLine registers the subcommands and binds most options straight to the Invocation's
 * fields; options that several subcommands share, or whose absence matters, go to strings of the
 * CommandLine first. The parse runs the checks of names and paths, and finish() then copies over
 * the options that were really given. ParseCommandLine drives these steps in that order and
 * answers with an exit code when there is nothing to run.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "check_warning.h"
#include "deployer/folder_name.h"
#include "messages/message_table.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/output_file.h"
#include "shown_text.h"
#include "utf8_path.h"
#include "util/file_in_any_case.h"
#include "util/text.h"

namespace deploycore::cli {

namespace {

// The project's version, which the packages carry too.
constexpr const char* kVersion = DEPLOYCORE_VERSION;

/// A configuration names a deploy file and a folder below .deploy: it must be
/// one folder name (none, or a blank one, is the default configuration).
std::string CheckConfigurationName(const std::string& name) {
  // CLI11 takes an empty string from a check as "accepted" and other text as the error message;
  // the checks below follow the same rule.
  if (IsEmptyValue(std::string_view(name)) || IsUsableFolderName(name)) return "";
  return "the configuration " + name + " can not be used as a folder name";
}

/// The deploy files in a folder, by name, at most a few: what a user who
/// named the project's folder instead of its project file may have meant.
std::vector<std::string> DeployFilesIn(const std::string& folder) {
  constexpr std::size_t kShown = 4;
  std::vector<std::string> names;
  // Every file of the folder (no selection: no folders), through a link too.
  const std::string every = folder.ends_with('\\') ? folder : folder + '\\';
  for (const platform::DirectoryRow& row :
       platform::NativeFileSystem().listDirectory(every, std::nullopt)) {
    // The suffix has 7 characters, so a longer name is required: `.deploy` itself is left out,
    // while `Shop.DEPLOY` counts.
    if (ToLower(row.name).ends_with(".deploy") && row.name.size() > 7) {
      names.push_back(ShownName(row.name));
    }
  }
  std::sort(names.begin(), names.end());
  // Cut after sorting, so that the names kept are the first four by name, whatever order the
  // folder was listed in.
  if (names.size() > kShown) names.resize(kShown);
  return names;
}

/// A path of the command line as the library's file system takes it: made
/// absolute, since that knows no current folder ("shop", "shop/" or "."
/// would not be found).
std::string AbsoluteLibraryPath(const std::string& given) {
  std::uint32_t error = 0;
  // A path that can not be made absolute is used as given and its error dropped. Normalizing is
  // purely textual: `/work/shop/../web` becomes `/work/web` without a look at the disk.
  const std::filesystem::path absolute =
      PathOf(platform::AbsoluteNativePath(given, error).value_or(given)).lexically_normal();
  return platform::FromNativePath(Utf8Text(absolute));
}

/// The project file names its deploy file; a folder would name one beside
/// the folder (nano-7.2 -> nano-7.deploy), which is never what was meant.
std::string CheckProjectFile(const std::string& projectFile) {
  const std::string path = AbsoluteLibraryPath(projectFile);
  // Only an existing folder is refused. A path where nothing stands passes this check, so the
  // steps after the parse must still cope with a missing file.
  if (!platform::NativeFileSystem().attributes(path).isFolder()) return "";
  std::string problem = ShownName(projectFile) +
                        " is a folder: name the project file in it, whose deploy file "
                        "<name>[.<configuration>].deploy lies beside it";
  const std::vector<std::string> deployFiles = DeployFilesIn(path);
  if (!deployFiles.empty()) problem += " (deploy files there: " + JoinedNames(deployFiles) + ")";
  return problem;
}

constexpr const char* kModelHelp =
    "The project model is read from <project file stem>.model.json beside the\n"
    "project file, or from --model FILE: per target its base folder, source files,\n"
    "build result and its prepare and finalize commands. Without a model file (and\n"
    "for a target the file does not describe) a target's base folder is the folder\n"
    "named after the target below the project folder, its source files every file\n"
    "below that folder, its build result empty.\n";

// Written by hand, apart from the kExit constants: a change of an exit code's number or meaning
// has to be made here too. The main help and the project subcommands show this text; transform has
// its own.
constexpr const char* kExitCodes =
    "Exit codes: 0 done without failures; 1 the run failed (no deploy file, a bad\n"
    "deploy file, a rejected target, a failed prepare or finalize command), or check\n"
    "found errors (publish: nothing was published); 2 usage error or bad model file\n"
    "(check: also no deploy file); 3 published, but some files could not be copied,\n"
    "written or deleted; 4 check found warnings (publish --strict: nothing was\n"
    "published); 130 (143) publish was interrupted by SIGINT or Ctrl-C (SIGTERM):\n"
    "what was copied stays.";

constexpr const char* kTransformExitCodes =
    "Exit codes: 0 the merged document was written; 1 an input that can not be read\n"
    "or is not well-formed XML, or an output that can not be written; 2 usage error.";

constexpr const char* kExamples = "Examples:\n";

constexpr const char* kLevels = "The options -v, -d and -q may also follow the subcommand.\n";

/// The command line's definition, and what it read.
class CommandLine {
 public:
  // `invocation` is held by reference and its fields are bound to options here, so it must outlive
  // this object.
  explicit CommandLine(Invocation& invocation) : _Invocation(invocation) {
    // CLI11 reports this flag, like --help, by throwing out of the parse; ParseCommandLine catches
    // that.
    _App.set_version_flag("--version", VersionText(), "Show the version and exit");
    _App.require_subcommand(1);
    // Lets `publish shop/Shop.proj -v` hand the -v on to the app, where the level flags are
    // defined. CLI11 subcommands copy this setting and the next one from their parent when they
    // are created, so both must be set before the first subcommand is added.
    _App.fallthrough();
    // Options are -x and --name everywhere, so a path such as /tmp/x is never one.
    _App.allow_windows_style_options(false);
    _App.footer(kExitCodes);
    addLevels();
    CLI::App& publish = addProjectSubcommand(
        "publish", "Publish the project: every platform and target of its deploy file",
        Subcommand::Publish,
        "  deploycore publish shop/Shop.proj -c release\n"
        "  deploycore publish shop/Shop.proj -c release --dry-run -v\n"
        "  deploycore -q publish shop/Shop.proj --model shop/other.model.json");
    publish.add_flag("-n,--dry-run", _Invocation.dryRun,
                     "Change nothing on disk; every line says what a real run would do");
    publish.add_flag("--strict", _Invocation.strict,
                     "Publish nothing when the deploy file check warns (exit code 4); an error "
                     "of the check stops it in any case (exit code 1)");
    addIgnore(publish);
    publish.add_flag("--prune", _Invocation.prune,
                     "Remove the folders below .deploy/<configuration>/ that no platform of the "
                     "deploy file publishes into any more (after the check, before the run)");
    publish.add_flag("--durable", _Invocation.durable,
                     "Flush every copied file before it is moved into place, and every changed "
                     "folder at the end, so that a power loss cannot leave empty files");
    CLI::Option* progress = publish.add_flag(
        "--progress", _Invocation.progress,
        "Show the progress of the copies even where it is off: on a terminal the live line "
        "(also with CI set or -q), elsewhere a plain line on standard error every few seconds");
    publish.add_flag("--no-wait", _Invocation.noWait,
                     "Fail at once (exit code 1) while another run publishes this configuration, "
                     "instead of waiting for it to end");
    publish.add_flag("--bytes", _Invocation.rawBytes,
                     "Give the summary's sizes and rate in bytes (2003 bytes, not 2.0 KiB)");
    // The range is checked during the parse: 0 and 257 are usage errors, 1 and 256 are accepted.
    // Without the option the field keeps the value it came in with.
    publish
        .add_option("-j,--jobs", _Invocation.jobs,
                    "Threads that list and copy, 1 to 256 (default: one per core, at most 16); "
                    "the lines and the results are the same for any number")
        ->check(CLI::Range(1u, 256u));
    addReport(publish);
    CLI::Option* library = addLibrary(publish);
    // CLI11 looks up an option excluded by name at once and throws when it does not exist yet, so
    // this must stay below the definitions of those options. An exclusion works both ways, in
    // whatever order the user gives the two.
    library->excludes("--dry-run")
        ->excludes("--durable")
        ->excludes("--jobs")
        ->excludes("--no-wait")
        ->excludes(progress);
    CLI::App& prepare = addProjectSubcommand(
        "prepare", "Run the prepare command of every target of the deploy file (from the model)",
        Subcommand::Prepare,
        "  deploycore prepare shop/Shop.proj -c release\n"
        "  deploycore prepare shop/Shop.proj -c release --model shop/ci.model.json");
    CLI::App& finalize = addProjectSubcommand(
        "finalize", "Run the finalize command of every target of the deploy file (from the model)",
        Subcommand::Finalize,
        "  deploycore finalize shop/Shop.proj -c release\n"
        "  deploycore prepare shop/Shop.proj && deploycore publish shop/Shop.proj &&\n"
        "    deploycore finalize shop/Shop.proj");
    for (CLI::App* step : {&prepare, &finalize}) {
      addReport(*step);
      addLibrary(*step);
    }
    addProjectSubcommand("targets",
                         "Show the platforms and targets of the deploy file with their rules",
                         Subcommand::Targets,
                         "  deploycore targets shop/Shop.proj\n"
                         "  deploycore targets shop/Shop.proj -c release\n"
                         "  deploycore targets shop/Shop.proj --model shop/Shop.model.json");
    CLI::App& check = addProjectSubcommand(
        "check",
        "Check the deploy file: unknown names, platforms without targets, "
        "patterns that match no file, unused transform files",
        Subcommand::Check,
        "  deploycore check shop/Shop.proj -c release\n"
        "  deploycore check shop/Shop.proj && deploycore publish shop/Shop.proj");
    addReport(check);
    addIgnore(check);
    addTransform();
  }

  CLI::App& app() { return _App; }

  /// Takes over what only the parse tells: the subcommand, the optional values.
  void finish() {
    // Exactly one entry passes the test below, since require_subcommand(1) lets neither none nor
    // two through.
    for (const Parsed& parsed : _Subcommands) {
      if (!parsed.command->parsed()) continue;
      _Invocation.subcommand = parsed.kind;
      // `model` is null for transform. The count, not the text, tells whether the option was
      // given, because the subcommands share one string.
      if (parsed.model && parsed.model->count() > 0) _Invocation.modelFile = _ModelFile;
    }
    // Not null here: the constructor has run addTransform, which sets it.
    if (_OutOption->count() > 0) _Invocation.outFile = _OutFile;
    for (CLI::Option* report : _ReportOptions) {
      if (report->count() > 0) _Invocation.reportFile = _ReportFile;
    }
    for (CLI::Option* library : _LibraryOptions) {
      if (library->count() > 0) _Invocation.libraryFile = _LibraryFile;
    }
  }

 private:
  // Ties a subcommand to its kind and to its own --model option, so that finish() can tell which
  // one was used. The pointers belong to _App.
  struct Parsed {
    CLI::App* command;
    Subcommand kind;
    CLI::Option* model;
  };

  // Each subcommand gets an option object of its own, but all of them write to _ReportFile;
  // finish() asks each object whether it was used.
  void addReport(CLI::App& command) {
    _ReportOptions.push_back(command.add_option(
        "--report", _ReportFile,
        "Write a JSON report of the run to FILE when the command ends (\"-\": to standard "
        "output, the lines then go to standard error)"));
  }

  void addIgnore(CLI::App& command) {
    command
        .add_option("--ignore", _Invocation.ignore,
                    "Leave out the check's findings of this code (unmatched-pattern, ...; see "
                    "docs/command.md); may be given more than once")
        ->type_name("CODE")
        ->check(
            [](const std::string& code) {
              return IsFindingCode(code) ? std::string()
                                         : "no finding has the code \"" + code + "\"";
            },
            "CODE");
  }

  // Returns the option so that publish can add its exclusions; prepare and finalize have none to
  // add.
  CLI::Option* addLibrary(CLI::App& command) {
    CLI::Option* library = command.add_option(
        "--library", _LibraryFile,
        "Load this library file (the DLL) and call it as a host does, instead of the core "
        "linked into the command; the summary and report then count the printed lines");
    _LibraryOptions.push_back(library);
    return library;
  }

  // -v and -d may be combined, but -q is refused beside either of them. They are defined first
  // because the exclusion needs their pointers.
  void addLevels() {
    auto* verbose = _App.add_flag("-v,--verbose", _Invocation.verbosity.verbose,
                                  "Also show every file up to date and the other verbose lines "
                                  "(without it: only what changed, what failed, the summary)");
    auto* debug = _App.add_flag("-d,--debug", _Invocation.verbosity.debug,
                                "Also show the verbose and the debug lines (what each rule found)");
    _App.add_flag("-q,--quiet", _Invocation.verbosity.quiet,
                  "Show only the lines that report errors")
        ->excludes(verbose)
        ->excludes(debug);
  }

  // Gives a subcommand the parts that all project subcommands share: the project file, the
  // configuration, the model option and the help footer. The returned reference stays valid as
  // long as _App, which owns the subcommand.
  CLI::App& addProjectSubcommand(const char* name, const char* description, Subcommand kind,
                                 const char* examples) {
    CLI::App* command = _App.add_subcommand(name, description);
    command
        ->add_option("PROJECT_FILE", _Invocation.projectFile,
                     "The project file; the project folder is its folder, and the deploy file "
                     "<name>[.<configuration>].deploy lies beside it")
        ->required()
        ->check(CheckProjectFile);
    command
        ->add_option("-c,--configuration", _Invocation.configuration,
                     "The configuration (taken in lower case, one folder name); none means "
                     "\"default\"")
        ->check(CheckConfigurationName);
    CLI::Option* model = command->add_option("--model", _ModelFile,
                                             "The project model file (JSON) instead of "
                                             "<project file stem>.model.json");
    // Replaces the footer copied from the app, so the exit codes have to be added again here.
    command->footer(std::string(kModelHelp) + "\n" + kLevels + "\n" + kExitCodes + "\n\n" +
                    kExamples + examples);
    _Subcommands.push_back({command, kind, model});
    return *command;
  }

  void addTransform() {
    CLI::App* transform = _App.add_subcommand(
        "transform", "Merge a transform file into a configuration file and show the result");
    transform->add_option("CONFIG_FILE", _Invocation.configFile, "The configuration file")
        ->required();
    transform->add_option("TRANSFORM_FILE", _Invocation.transformFile, "The transform file")
        ->required();
    // A "-" gets no special treatment here: finish() passes it on like a file name, and whoever
    // uses outFile must recognize it.
    _OutOption =
        transform->add_option("-o,--output", _OutFile,
                              "Write the merged document to this file instead of standard output "
                              "(\"-\": standard output)");
    transform->footer(
        "The merge's lines (added nodes, changed, added and kept attributes) are shown\n"
        "unless -q: on standard error while the document goes to standard output.\n\n" +
        std::string(kTransformExitCodes) + "\n\n" + kExamples +
        "  deploycore transform web/web.config web/web.config.release.deploy\n"
        "  deploycore transform web.config web.config.release.deploy -o merged.config\n"
        "  deploycore -q transform web.config web.config.release.deploy -o web.config");
    // Registered with a null model, since transform works on two files and has no project.
    _Subcommands.push_back({transform, Subcommand::Transform, nullptr});
  }

  Invocation& _Invocation;
  CLI::App _App{
      "Publishes a project into .deploy/<configuration>/<platform> below its folder, "
      "by the rules of its deploy file.",
      "deploycore"};
  std::vector<Parsed> _Subcommands;
  // CLI11 keeps references to this string and the ones below and writes to them during the parse,
  // so the object must stay in place until finish() has run.
  std::string _ModelFile;
  std::string _OutFile;
  CLI::Option* _OutOption = nullptr;
  std::string _ReportFile;
  std::vector<CLI::Option*> _ReportOptions;
  std::string _LibraryFile;
  std::vector<CLI::Option*> _LibraryOptions;
};

}  // namespace

std::string VersionText() {
  return std::string("deploycore ") + kVersion + " (deployment core, " +
         std::to_string(MessageTableSize()) + " message templates)";
}

// An absent result means that `invocation` is complete and the command should run; a value is the
// exit code to end with at once. After a failed parse `invocation` may be partly filled and must
// not be used.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, Invocation& invocation,
                                    std::ostream& out, std::ostream& err) {
  // Built outside the try: a mistake in the definition itself, such as an option name used twice,
  // is not a ParseError and must not be shown as the user's error.
  CommandLine commandLine(invocation);
  try {
    commandLine.app().parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Code 0 marks a request for help or the version, which exit() prints to `out`. For real
    // errors CLI11's own numbers are dropped in favour of kExitUsage, so they can not clash with
    // the documented codes.
    if (error.get_exit_code() == 0) {
      commandLine.app().exit(error, out, err);  // --help, --version
      return kExitPublished;
    }
    err << "deploycore: error: " << error.what() << "\n"
        << "Run deploycore --help (or deploycore SUBCOMMAND --help) for more information.\n";
    return kExitUsage;
  }
  // Must follow a successful parse, because it reads the options' counts.
  commandLine.finish();
  // Keeps the arguments as given, the program name in argv[0] included.
  invocation.arguments.assign(argv, argv + argc);
  return std::nullopt;
}

}  // namespace deploycore::cli
