#pragma once

#include <string>

#include "files/file_collector.h"

namespace deploycore {

/// One debug line "Rule <rule> found <FQName>" (message 28) per collected entry.
void PrintCollectedFiles(const FileCollector& collector, const std::string& ruleName);

}  // namespace deploycore
