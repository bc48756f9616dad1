// deploycore: the command-line host of the deployment core.

#include <exception>
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "platform/terminal.h"

// Exceptions from parsing or from a subcommand end here, so each one becomes a message on stderr
// and an exit code.
int main(int argc, char** argv) {
  using namespace deploycore::cli;
  // Names are printed as UTF-8, which a Windows console shows only when told.
  platform::ShowUtf8OnTerminal();
  platform::WriteStandardStreamsInPieces();
  try {
    Invocation invocation;
    // A result, even a zero exit code, ends the run at once; only an empty one means that the
    // invocation is filled in and a subcommand should run.
    if (const auto done = ParseCommandLine(argc, argv, invocation, std::cout, std::cerr)) {
      return *done;
    }
    switch (invocation.subcommand) {
      case Subcommand::Publish:
        return RunPublish(invocation, std::cout, std::cerr);
      case Subcommand::Prepare:
      case Subcommand::Finalize:
        return RunTargetStep(invocation, std::cout, std::cerr);
      case Subcommand::Targets:
        return RunTargets(invocation, std::cout, std::cerr);
      case Subcommand::Check:
        return RunCheck(invocation, std::cout, std::cerr);
      case Subcommand::Transform:
        return RunTransform(invocation, std::cout, std::cerr);
    }
  } catch (const std::exception& error) {
    std::cerr << "deploycore: error: " << error.what() << "\n";
  } catch (...) {
    std::cerr << "deploycore: error: unexpected failure\n";
  }
  // Reached after either handler has printed its line, and also when the subcommand equals none of
  // the cases, since the switch has no default.
  return kExitFailed;
}
