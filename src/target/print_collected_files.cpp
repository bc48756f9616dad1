/*
 * Turns a collector's entries into debug lines in the order the collector gives them, and leaves
 * before the loop when the printer takes no debug output.
 */
#include "target/print_collected_files.h"

#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"

namespace deploycore {

void PrintCollectedFiles(StdOutPrinter& printer, const FileCollector& collector,
                         const std::string& ruleName) {
  if (!printer.takesDebug()) return;
  for (const FileItemPtr& entry : collector.getFiles()) {
    PrintDebugLine(printer, kMessageRuleFound, ruleName, entry->getFQName());
  }
}

}  // namespace deploycore
