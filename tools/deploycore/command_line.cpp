#include "command_line.h"

#include <CLI/CLI.hpp>

#include "messages/message_table.h"

namespace deploycore::cli {

namespace {

constexpr const char* kVersion = "0.1.0";

constexpr const char* kModelHelp =
    "The project model is read from <project file stem>.model.json beside the\n"
    "project file, or from --model FILE: per target its base folder, source files,\n"
    "build result and its prepare and finalize commands. Without a model file (and\n"
    "for a target the file does not describe) a target's base folder is the folder\n"
    "named after the target below the project folder, its source files every file\n"
    "below that folder, its build result empty.\n";

constexpr const char* kExitCodes =
    "Exit codes: 0 done without failures; 1 the run failed (no deploy file, a bad\n"
    "deploy file, a rejected target, a failed prepare or finalize command); 2 usage\n"
    "error or bad model file; 3 published, but some files could not be copied,\n"
    "written or deleted.";

constexpr const char* kLevels = "The options -v, -d and -q may also follow the subcommand.\n";

/// The options of the subcommands that work on a project.
struct ProjectOptions {
  CLI::Option* model = nullptr;
  std::string modelFile;
};

void AddProjectOptions(CLI::App& command, Invocation& invocation, ProjectOptions& options) {
  command
      .add_option("PROJECT_FILE", invocation.projectFile,
                  "The project file; the project folder is its folder, and the deploy file "
                  "<name>[.<configuration>].deploy lies beside it")
      ->required();
  command.add_option("-c,--configuration", invocation.configuration,
                     "The configuration (taken in lower case); none means \"default\"");
  options.model = command.add_option("--model", options.modelFile,
                                     "The project model file (JSON) instead of "
                                     "<project file stem>.model.json");
  command.footer(std::string(kModelHelp) + "\n" + kLevels + "\n" + kExitCodes);
}

}  // namespace

std::string VersionText() {
  return std::string("deploycore ") + kVersion + " (deployment core, " +
         std::to_string(MessageTableSize()) + " message templates)";
}

std::optional<int> ParseCommandLine(int argc, const char* const* argv, Invocation& invocation,
                                    std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Publishes a project into .deploy/<configuration>/<platform> below its folder, "
      "by the rules of its deploy file.",
      "deploycore"};
  app.set_version_flag("--version", VersionText(), "Show the version and exit");
  app.require_subcommand(1);
  app.fallthrough();
  // Options are -x and --name everywhere, so a path such as /tmp/x is never one.
  app.allow_windows_style_options(false);
  app.footer(kExitCodes);

  auto* verbose = app.add_flag("-v,--verbose", invocation.verbosity.verbose,
                               "Also show the verbose lines (each file copied, deleted, "
                               "transformed)");
  auto* debug = app.add_flag("-d,--debug", invocation.verbosity.debug,
                             "Also show the verbose and the debug lines (what each rule found)");
  app.add_flag("-q,--quiet", invocation.verbosity.quiet, "Show only the lines that report errors")
      ->excludes(verbose)
      ->excludes(debug);

  ProjectOptions publishOptions;
  CLI::App* publish = app.add_subcommand(
      "publish", "Publish the project: every platform and target of its deploy file");
  AddProjectOptions(*publish, invocation, publishOptions);
  publish->add_flag("-n,--dry-run", invocation.dryRun,
                    "Change nothing on disk; every line says what a real run would do");

  ProjectOptions prepareOptions;
  CLI::App* prepare = app.add_subcommand(
      "prepare", "Run the prepare command of every target of the deploy file (from the model)");
  AddProjectOptions(*prepare, invocation, prepareOptions);

  ProjectOptions finalizeOptions;
  CLI::App* finalize = app.add_subcommand(
      "finalize", "Run the finalize command of every target of the deploy file (from the model)");
  AddProjectOptions(*finalize, invocation, finalizeOptions);

  ProjectOptions targetsOptions;
  CLI::App* targets = app.add_subcommand(
      "targets", "Show the platforms and targets of the deploy file with their rules");
  AddProjectOptions(*targets, invocation, targetsOptions);

  CLI::App* transform = app.add_subcommand(
      "transform", "Merge a transform file into a configuration file and show the result");
  transform->add_option("CONFIG_FILE", invocation.configFile, "The configuration file")->required();
  transform->add_option("TRANSFORM_FILE", invocation.transformFile, "The transform file")
      ->required();
  std::string outFile;
  CLI::Option* outOption = transform->add_option(
      "-o,--output", outFile, "Write the merged document to this file instead of standard output");
  transform->footer(
      "The merge's lines (added nodes, changed, added and kept attributes) are shown\n"
      "unless -q: on standard error while the document goes to standard output.\n\n" +
      std::string(kExitCodes));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {
      app.exit(error, out, err);  // --help, --version
      return kExitPublished;
    }
    err << "deploycore: error: " << error.what() << "\n"
        << "Run deploycore --help (or deploycore SUBCOMMAND --help) for more information.\n";
    return kExitUsage;
  }

  const std::pair<CLI::App*, Subcommand> kinds[] = {{publish, Subcommand::Publish},
                                                    {prepare, Subcommand::Prepare},
                                                    {finalize, Subcommand::Finalize},
                                                    {targets, Subcommand::Targets},
                                                    {transform, Subcommand::Transform}};
  const ProjectOptions* options[] = {&publishOptions, &prepareOptions, &finalizeOptions,
                                     &targetsOptions, nullptr};
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    if (!kinds[i].first->parsed()) continue;
    invocation.subcommand = kinds[i].second;
    if (options[i] && options[i]->model->count() > 0) invocation.modelFile = options[i]->modelFile;
  }
  if (outOption->count() > 0) invocation.outFile = outFile;
  return std::nullopt;
}

}  // namespace deploycore::cli
