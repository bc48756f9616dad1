#include "target/print_collected_files.h"

#include "deployer/deployer.h"
#include "messages/create_message.h"

namespace deploycore {

void PrintCollectedFiles(const FileCollector& collector, const std::string& ruleName) {
  StdOutPrinter& printer = Deployer::Printer();
  for (const FileItemPtr& entry : collector.getFiles()) {
    printer.debugLine(CreateMessage(28, ruleName, entry->getFQName()));
  }
}

}  // namespace deploycore
