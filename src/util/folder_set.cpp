/*
 * Keeps folders as texts ending in a backslash, lower-cased when case is ignored, and looks up a
 * path by its own prefixes.
 */
#include "util/folder_set.h"

#include <utility>

#include "util/text.h"

namespace deploycore {

std::string FolderSet::_keyOf(std::string_view path) const {
  return _IgnoreCase ? ToLower(path) : std::string(path);
}

void FolderSet::add(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  _Folders.insert(_keyOf(folder));
}

bool FolderSet::holdsAtOrAbove(std::string_view path) const {
  if (_Folders.empty()) return false;
  const std::string key = _keyOf(path);
  const std::string_view text(key);
  for (std::size_t end = text.find('\\'); end != std::string_view::npos;
       end = text.find('\\', end + 1)) {
    if (_Folders.count(std::string(text.substr(0, end + 1))) != 0) return true;
  }
  return false;
}

}  // namespace deploycore
