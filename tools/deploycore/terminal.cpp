#include "terminal.h"

#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace deploycore::cli {

bool IsTerminal(std::FILE* stream) {
#if defined(_WIN32)
  return _isatty(_fileno(stream)) != 0;
#else
  return ::isatty(::fileno(stream)) != 0;
#endif
}

bool RunsInContinuousIntegration() {
  const char* value = std::getenv("CI");
  if (value == nullptr) return false;
  const std::string text(value);
  return !text.empty() && text != "0" && text != "false" && text != "FALSE";
}

void UseBinaryMode(std::FILE* stream) {
#if defined(_WIN32)
  _setmode(_fileno(stream), _O_BINARY);
#else
  (void)stream;
#endif
}

}  // namespace deploycore::cli
