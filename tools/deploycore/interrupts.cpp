/*
 * Turns the platform's signal number, 0 for none, into a flag and an exit code.
 */
#include "interrupts.h"

namespace deploycore::cli {

bool Interrupted() { return platform::InterruptSignal() != 0; }

int InterruptExitCode() {
  const int signal = platform::InterruptSignal();
  return signal == 0 ? 0 : 128 + signal;
}

}  // namespace deploycore::cli
