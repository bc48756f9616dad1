#pragma once

#include <string>

#include "messages/create_message.h"
#include "messages/std_out_printer.h"

namespace deploycore {

/// Prints message `number`, filled with `arguments` as the host receives them
/// (CreateHostMessage), as one line of that level through `printer`. The line
/// is made only when the host printer takes the level, and with one
/// allocation.
///
///   PrintDebugLine(printer, kMessageRuleFound, ruleName, entry.getFQName());
template <typename... Arguments>
void PrintOutLine(StdOutPrinter& printer, int number, const Arguments&... arguments) {
  if (printer.takesOut()) {
    printer.send(platform::HostPrinter::Level::out,
                 CreateHostMessage(number, arguments...).append("\r\n"));
  }
}

template <typename... Arguments>
void PrintVerboseLine(StdOutPrinter& printer, int number, const Arguments&... arguments) {
  if (printer.takesVerbose()) {
    printer.send(platform::HostPrinter::Level::verbose,
                 CreateHostMessage(number, arguments...).append("\r\n"));
  }
}

template <typename... Arguments>
void PrintDebugLine(StdOutPrinter& printer, int number, const Arguments&... arguments) {
  if (printer.takesDebug()) {
    printer.send(platform::HostPrinter::Level::debug,
                 CreateHostMessage(number, arguments...).append("\r\n"));
  }
}

}  // namespace deploycore
