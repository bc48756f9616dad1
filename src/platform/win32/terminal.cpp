#include "platform/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <cstdlib>
#include <iostream>

#include "platform/win32/windows_api.h"

namespace platform {

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

unsigned TerminalColumns(std::FILE* stream) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (handle == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(handle, &info)) return 0;
  return static_cast<unsigned>(info.srWindow.Right - info.srWindow.Left + 1);
}

void UseBinaryMode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

namespace {
UINT g_ConsoleCodePage = 0;
void RestoreConsoleCodePage() { ::SetConsoleOutputCP(g_ConsoleCodePage); }
}  // namespace

// The console's code page is the console's, not the process's: it is given
// back when the program ends.
void ShowUtf8OnTerminal() {
  // Where the system ignores the program's manifest, its texts are in the
  // ANSI code page, which the console shows already.
  if (::GetACP() != CP_UTF8) return;
  const UINT previous = ::GetConsoleOutputCP();
  if (previous == 0 || previous == CP_UTF8) return;  // no console, or UTF-8 already
  if (::SetConsoleOutputCP(CP_UTF8)) {
    g_ConsoleCodePage = previous;
    std::atexit(RestoreConsoleCodePage);
  }
}

void WriteStandardStreamsInPieces() {
  // std::cerr flushes after each output already, and flushes std::cout
  // before it writes, so the order of the two streams' lines stays.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
  // A console, not NUL (which the C runtime takes for a terminal too).
  DWORD mode = 0;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
  if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) std::cout << std::unitbuf;
}

}  // namespace platform
