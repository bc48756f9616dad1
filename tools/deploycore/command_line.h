#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console_output.h"

namespace deploycore::cli {

/// The exit codes of the command.
enum ExitCode : int {
  kExitPublished = 0,  ///< done without failures
  kExitFailed = 1,     ///< the run failed (no or bad deploy file, a rejected target, a
                       ///< failed prepare or finalize command); check found errors
  kExitUsage = 2,      ///< wrong arguments, a bad model file
  kExitPartly = 3,     ///< published, but some files could not be copied, written or deleted
  kExitWarnings = 4,   ///< check found warnings (publish --strict: nothing was published)
};

enum class Subcommand { Publish, Prepare, Finalize, Targets, Check, Transform };

/// What the command line asks for.
struct Invocation {
  Subcommand subcommand = Subcommand::Publish;
  Verbosity verbosity;
  // publish, prepare, finalize, targets
  std::string projectFile;
  std::string configuration;
  std::optional<std::string> modelFile;
  bool dryRun = false;
  bool strict = false;  ///< publish: stop before any change when the check warns
  /// publish, check: the codes of the findings the check leaves out.
  std::vector<std::string> ignore;
  bool rawBytes = false;  ///< publish: the summary's sizes in bytes
  bool progress =
      false;  ///< publish: the progress even off a terminal (plain lines), with CI or -q
  /// publish: remove the platform folders no platform of the deploy file names.
  bool prune = false;
  /// publish, prepare, finalize, check: where the JSON report goes ("-":
  /// standard output, the lines then go to standard error).
  std::optional<std::string> reportFile;
  /// publish, prepare, finalize: the library file to load and call as a host
  /// does, instead of the core linked into the command.
  std::optional<std::string> libraryFile;
  /// The command line as given, for the report.
  std::vector<std::string> arguments;
  bool durable = false;  ///< publish: flush every file before it is moved into place
  bool noWait = false;   ///< publish: fail at once while another run publishes the configuration
  unsigned jobs = 0;     ///< publish: threads that list and copy (0: one per core)
  // transform
  std::string configFile;
  std::string transformFile;
  std::optional<std::string> outFile;
};

/// The command's version line.
std::string VersionText();

/// Reads the arguments into `invocation`. Returns an exit code when the
/// command is done already: 0 after --help or --version (written to `out`),
/// kExitUsage after a usage error (written to `err`); nullopt to go on.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, Invocation& invocation,
                                    std::ostream& out, std::ostream& err);

}  // namespace deploycore::cli
