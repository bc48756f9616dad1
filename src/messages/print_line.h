#pragma once

#include <string>

#include "messages/create_message.h"
#include "messages/std_out_printer.h"

namespace deploycore {

/// Prints message `number`, filled with `arguments`, as one line of that level
/// through `printer`: the same as `printer.debugLine(CreateMessage(number,
/// arguments...))`, but the line is made only when the host printer takes the
/// level, and with one allocation (the host's copy aside).
///
///   PrintDebugLine(printer, kMessageRuleFound, ruleName, entry.getFQName());
template <typename... Arguments>
void PrintOutLine(StdOutPrinter& printer, int number, const Arguments&... arguments) {
  if (printer.takesOut()) printer.out(CreateMessage(number, arguments...).append("\r\n"));
}

template <typename... Arguments>
void PrintVerboseLine(StdOutPrinter& printer, int number, const Arguments&... arguments) {
  if (printer.takesVerbose()) printer.verbose(CreateMessage(number, arguments...).append("\r\n"));
}

template <typename... Arguments>
void PrintDebugLine(StdOutPrinter& printer, int number, const Arguments&... arguments) {
  if (printer.takesDebug()) printer.debug(CreateMessage(number, arguments...).append("\r\n"));
}

}  // namespace deploycore
