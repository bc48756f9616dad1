#include "platform/terminal.h"

#include <unistd.h>

namespace platform {

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

// POSIX streams never translate line ends.
void UseBinaryMode(std::FILE*) {}

void ShowUtf8OnTerminal() {}

}  // namespace platform
