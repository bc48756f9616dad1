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

/// Makes standard output and standard error write what they hold in one piece
/// when flushed. The Windows C runtime writes a stream it leaves unbuffered
/// (a console, NUL, the standard error) one character at a time, a system
/// call each; so each stream gets a buffer, and where standard output is a
/// console, std::cout flushes after each output, so that a line shows at
/// once as before. Elsewhere nothing changes.
void WriteStandardStreamsInPieces();

}  // namespace platform
