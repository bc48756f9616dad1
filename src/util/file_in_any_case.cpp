/*
 * Tries the exact path first and, only where the file system keeps letter cases apart, searches
 * the folder's listing by lower-cased name. Listings stay cached in the finder, so later changes
 * to a folder do not alter its matches.
 */
#include "util/file_in_any_case.h"

#include "util/text.h"

namespace deploycore {

FileInAnyCase FileInAnyCaseFinder::find(const std::string& path) {
  FileInAnyCase found;
  if (_FileSystem.fileExists(path)) {
    found.path = path;
    return found;
  }
  if (_FileSystem.namesIgnoreCase()) return found;  // it has looked in every spelling
  const std::size_t split = path.rfind('\\');
  if (split == std::string::npos || split + 1 == path.size()) return found;
  const std::string folder = path.substr(0, split + 1);
  const std::string name = path.substr(split + 1);
  const FolderNames& names = namesIn(folder);
  const auto matches = names.find(ToLower(name));
  if (matches == names.end()) return found;
  for (const std::string& match : matches->second) {
    if (match != name) found.several.push_back(match);  // not a dangling link of the name
  }
  // For shop.deploy, a lone Shop.deploy becomes the path; with SHOP.deploy beside it, both stay in
  // `several` and `path` stays absent.
  if (found.several.size() == 1) {
    found.path = folder + found.several.front();
    found.several.clear();
  }
  return found;
}

const FileInAnyCaseFinder::FolderNames& FileInAnyCaseFinder::namesIn(const std::string& folder) {
  const auto known = _Folders.find(folder);
  if (known != _Folders.end()) return known->second;
  FolderNames names;
  for (const platform::DirectoryRow& row : _FileSystem.listDirectory(folder, std::nullopt)) {
    if (row.attributes.isFolder()) continue;
    names[ToLower(row.name)].push_back(row.name);
  }
  // An empty listing is kept too. The returned reference survives later insertions, as
  // unordered_map never moves its elements when it rehashes.
  return _Folders.emplace(folder, std::move(names)).first->second;
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

FileInAnyCase FindFileInAnyCase(platform::FileSystem& fileSystem, const std::string& path) {
  // The cache dies with this temporary finder, so each call may list the folder again.
  return FileInAnyCaseFinder(fileSystem).find(path);
}

}  // namespace deploycore
