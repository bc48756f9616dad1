#pragma once

#include <cstdio>

namespace deploycore::cli {

/// True when the stream is a terminal (not a pipe or a file).
bool IsTerminal(std::FILE* stream);

/// True when the CI environment variable says the command runs in continuous
/// integration (set and neither empty, "0" nor "false").
bool RunsInContinuousIntegration();

/// Makes the stream write bytes unchanged (on Windows, no line-end translation).
void UseBinaryMode(std::FILE* stream);

}  // namespace deploycore::cli
