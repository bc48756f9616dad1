/*
 * Keeps two maps keyed by the address of a FileItem, so an entry must stay where it is while its
 * results are in use.
 */
#include "target/transform_files.h"

#include <utility>

namespace deploycore {

const std::optional<std::string>* TransformFiles::known(const FileItem& entry) const {
  const auto found = _Found.find(&entry);
  return found == _Found.end() ? nullptr : &found->second;
}

const std::optional<std::string>& TransformFiles::remember(const FileItem& entry,
                                                           std::optional<std::string> found) {
  // emplace keeps what is there: a second result for the same entry is dropped and the first one
  // returned.
  return _Found.emplace(&entry, std::move(found)).first->second;
}

void TransformFiles::compareWith(const FileItem& entry, std::string publishedCopy) {
  // Here the last copy named for an entry counts.
  _PublishedCopies.insert_or_assign(&entry, std::move(publishedCopy));
}

const std::string* TransformFiles::publishedCopyOf(const FileItem& entry) const {
  const auto found = _PublishedCopies.find(&entry);
  return found == _PublishedCopies.end() ? nullptr : &found->second;
}

}  // namespace deploycore
