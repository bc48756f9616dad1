/*
 * Tells whether a C stream is a character device, and turns off its newline translation.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <io.h>

namespace platform {

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void UseBinaryMode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

}  // namespace platform
