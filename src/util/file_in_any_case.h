#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"

namespace deploycore {

/// What a search for a file by a name in any letter case found.
struct FileInAnyCase {
  /// The file of exactly that name, else the one file of its folder whose
  /// name equals it ignoring letter case; absent when there is none, or
  /// several.
  std::optional<std::string> path;
  /// When several files of the folder match in other letter case (and so
  /// none is taken): their names, as the listing orders them.
  std::vector<std::string> several;
};

/// Finds the files that are looked for by a fixed name (a deploy file, a
/// transform file): a file system that folds letter case finds Shop.Release.deploy
/// for shop.release.deploy itself; where letter case keeps names apart the
/// folder is searched for the one file of that name in other letters. Each
/// folder is listed once, on its first search.
class FileInAnyCaseFinder {
 public:
  explicit FileInAnyCaseFinder(platform::FileSystem& fileSystem) : _FileSystem(fileSystem) {}

  FileInAnyCase find(const std::string& path);

 private:
  /// The file names of one folder by their lower-cased names.
  using FolderNames = std::unordered_map<std::string, std::vector<std::string>>;
  const FolderNames& namesIn(const std::string& folder);

  platform::FileSystem& _FileSystem;
  std::unordered_map<std::string, FolderNames> _Folders;  ///< by folder, as given
};

/// The names of FileInAnyCase::several as a message shows them: "a, b".
std::string JoinedNames(const std::vector<std::string>& names);

/// One search (FileInAnyCaseFinder) for one file.
FileInAnyCase FindFileInAnyCase(platform::FileSystem& fileSystem, const std::string& path);

}  // namespace deploycore
