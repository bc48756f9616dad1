#pragma once

#include <cstdio>

namespace platform {

/// True when the stream is a terminal (not a pipe or a file).
bool IsTerminal(std::FILE* stream);

/// The width of the terminal the stream writes to, in columns; 0 when it is
/// no terminal or does not tell.
unsigned TerminalColumns(std::FILE* stream);

/// Makes the stream write bytes unchanged (on Windows, no line-end translation).
void UseBinaryMode(std::FILE* stream);

/// Makes a terminal show the UTF-8 text the program writes (on Windows, where
/// the program's code page is UTF-8, sets the console's output code page;
/// elsewhere terminals take UTF-8 already).
void ShowUtf8OnTerminal();

}  // namespace platform
