/*
 * Builds an index from the list on the first look-up and answers later ones from it.
 */
#include "files/exact_rel_names.h"

namespace deploycore {

FileItemPtr ExactRelNames::find(const std::string& relName) const {
  if (!_Made) {
    // Positions run from 1 to len().
    for (int position = 1; position <= _List.len(); ++position) {
      const FileItemPtr& entry = _List.get(position);
      // emplace leaves an existing key alone, so the first of several equal names wins.
      _ByName.emplace(entry->RelName().str(), entry);
    }
    _Made = true;
  }
  const auto found = _ByName.find(relName);
  return found == _ByName.end() ? nullptr : found->second;
}

}  // namespace deploycore
