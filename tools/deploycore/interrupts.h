#pragma once

#include "platform/interrupts.h"

namespace deploycore::cli {

/// While it lives, SIGINT and SIGTERM (on Windows Ctrl-C and Ctrl-Break)
/// do not end the process: they ask the linked core to stop (it stops
/// between files, and a copy in progress stops within a chunk and removes
/// its temporary file), so that the command can wipe its progress line,
/// show the summary so far and write its report. A second one ends the
/// process at once, as without the guard.
using platform::InterruptGuard;

/// True once an interrupt arrived.
bool Interrupted();

/// The exit code of an interrupted command: 128 + the signal's number (130
/// for SIGINT and Ctrl-C, 143 for SIGTERM); 0 when none arrived.
int InterruptExitCode();

}  // namespace deploycore::cli
