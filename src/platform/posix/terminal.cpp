#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

unsigned TerminalColumns(std::FILE* stream) {
  struct winsize size {};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// POSIX streams never translate line ends.
void UseBinaryMode(std::FILE*) {}

void ShowUtf8OnTerminal() {}

// The C library writes each piece of an unbuffered stream in one call.
void WriteStandardStreamsInPieces() {}

}  // namespace platform
