#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "files/file_item.h"
#include "platform/file_system.h"
#include "util/file_in_any_case.h"

namespace deploycore {

/// What one target knows of the transform files of its configuration files:
/// the one found for each entry (looked for once), and the published copies
/// that an entry's merge is compared with before it is written.
class TransformFiles {
 public:
  explicit TransformFiles(platform::FileSystem& fileSystem) : _SourceNames(fileSystem) {}

  /// The transform file found for `entry` before (absent: it has none);
  /// nullptr when it was not looked for yet.
  const std::optional<std::string>* known(const FileItem& entry) const;
  /// The file `path`, or where letter case keeps names apart and none has
  /// that name, the one of that name in other letters (FileInAnyCaseFinder).
  FileInAnyCase find(const std::string& path) { return _SourceNames.find(path); }
  /// Keeps `found` as the transform file of `entry`.
  const std::optional<std::string>& remember(const FileItem& entry,
                                             std::optional<std::string> found);
  /// Has the merge of `entry` compared with its published copy `publishedCopy`.
  void compareWith(const FileItem& entry, std::string publishedCopy);
  /// The published copy the merge of `entry` is compared with; nullptr for none.
  const std::string* publishedCopyOf(const FileItem& entry) const;
  /// Forgets the transform files found, for the end of a run.
  void forget() { _Found.clear(); }

 private:
  FileInAnyCaseFinder _SourceNames;
  std::unordered_map<const FileItem*, std::optional<std::string>> _Found;
  std::unordered_map<const FileItem*, std::string> _PublishedCopies;
};

}  // namespace deploycore
