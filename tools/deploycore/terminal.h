#pragma once

#include <cstdio>

#include "platform/terminal.h"

namespace deploycore::cli {

/// True when the stream is a terminal (not a pipe or a file).
using platform::IsTerminal;
/// The terminal's width in columns, 0 when unknown.
using platform::TerminalColumns;

/// True when the CI environment variable says the command runs in continuous
/// integration (set and neither empty, "0" nor "false").
bool RunsInContinuousIntegration();

/// Makes the stream write bytes unchanged (on Windows, no line-end translation).
using platform::UseBinaryMode;

}  // namespace deploycore::cli
