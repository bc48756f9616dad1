#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace deploycore {

/// A folder that a collection should have read but could not list.
struct UnreadFolder {
  std::string path;         ///< fully qualified, ending with `\`
  std::string relName;      ///< relative to the collection's base folder, ending with `\`
  std::uint32_t error = 0;  ///< the operating system's error code
};

/// An entry left out because no path text can name it (a name holding `\`
/// on POSIX).
struct UnnamableEntry {
  std::string folder;  ///< the folder's path, ending with `\`
  std::string name;    ///< the entry's own name as listed
};

/// What the listings of a collection could not read or name.
struct CollectionGaps {
  std::vector<UnreadFolder> unreadFolders;
  std::vector<UnnamableEntry> unnamable;
};

}  // namespace deploycore
