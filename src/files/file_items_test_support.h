#pragma once

// What the tests of the file layer read from collected entries.

#include <string>
#include <vector>

#include "files/file_item.h"

namespace deploycore::testing {

/// The relative names of the entries, in order.
inline std::vector<std::string> RelNamesOf(const FileItems& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const FileItemPtr& entry : entries) names.push_back(entry->RelName());
  return names;
}

}  // namespace deploycore::testing
