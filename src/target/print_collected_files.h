#pragma once

#include <string>

#include "files/file_collector.h"
#include "messages/std_out_printer.h"

namespace deploycore {

/// One debug line "Rule <rule> found <FQName>" (message 28) per collected entry.
void PrintCollectedFiles(StdOutPrinter& printer, const FileCollector& collector,
                         const std::string& ruleName);

}  // namespace deploycore
