#include "files/directory_selection.h"

#include <deque>
#include <memory>
#include <utility>

#include "platform/file_system.h"
#include "util/path_operations.h"

namespace deploycore {

namespace {

constexpr char kSeparator = '\\';
const std::string kFolderSelection = "D";

/// Only a plain folder counts: a folder with further letters (read-only,
/// hidden, a link or junction) is neither named as a folder nor walked.
bool IsPlainFolder(const FileItem& entry) { return entry.Attr == kFolderSelection; }

/// Gives every entry its two names: the folder part (or the relative part)
/// followed by the entry's own name, and a backslash for a plain folder.
/// Nothing is named when the relative part could not be formed (a path too
/// long for the shell functions): such entries would land at the wrong place.
FileItems NameEntries(FileItems entries, const std::string& folderPart,
                      const std::string& relativePart, bool markFolders) {
  if (entries.empty() || relativePart.empty()) return {};
  for (const FileItemPtr& entry : entries) {
    const bool folder = markFolders && IsPlainFolder(*entry);
    std::string fqName;
    fqName.reserve(folderPart.size() + entry->Name.size() + 1);
    fqName.append(folderPart).append(entry->Name);
    entry->RelName.reserve(relativePart.size() + entry->Name.size() + 1);
    entry->RelName.assign(relativePart).append(entry->Name);
    if (folder) {
      fqName += kSeparator;
      entry->RelName += kSeparator;
    }
    entry->setFQName(std::move(fqName));
  }
  return entries;
}

/// The path from the base folder to a folder, both taken as folders: .\ for
/// the base folder itself, .\bin\ for its subfolder bin.
std::string RelativeFolder(const std::string& baseDir, const std::string& folderPart) {
  return PathRelativePathTo(baseDir, true, folderPart, true);
}

}  // namespace

bool HasWildcard(const std::string& path) { return path.find_first_of("?*") != std::string::npos; }

FileItems ExecuteSelection(platform::FileSystem& fileSystem, const std::string& mask,
                           const std::optional<std::string>& selection) {
  std::vector<platform::DirectoryRow> rows = fileSystem.listDirectory(mask, selection);
  FileItems entries;
  entries.reserve(rows.size());
  for (platform::DirectoryRow& row : rows) {
    if (row.name == "." || row.name == "..") continue;
    auto entry = std::make_shared<FileItem>();
    entry->Name = std::move(row.name);
    entry->WriteDate = std::move(row.writeDate);
    entry->WriteTime = std::move(row.writeTime);
    entry->Attr = std::move(row.attr);
    entry->_WriteStamp = row.writeStamp;
    entries.push_back(std::move(entry));
  }
  return entries;
}

FileItems SelectDirectory(platform::FileSystem& fileSystem, const std::string& folderPath,
                          const std::string& baseDir, const std::optional<std::string>& selection) {
  FileItems entries = ExecuteSelection(fileSystem, folderPath, selection);
  if (entries.empty()) return entries;
  const std::string folderPart = RemoveFileName(folderPath);
  return NameEntries(std::move(entries), folderPart, RelativeFolder(baseDir, folderPart), true);
}

FileItems SelectFile(platform::FileSystem& fileSystem, const std::string& filePath,
                     const std::string& baseDir) {
  FileItems entries = ExecuteSelection(fileSystem, filePath);
  if (entries.empty()) return entries;
  // Both names start from the same folder part, so a path that ends with a
  // backslash (a folder's files) gets relative names inside that folder.
  const std::string folderPart = RemoveFileName(filePath);
  return NameEntries(std::move(entries), folderPart, RelativeFolder(baseDir, folderPart), false);
}

FileItems CollectFiles(platform::FileSystem& fileSystem, const std::string& path,
                       const std::string& baseDir) {
  std::string start = path;
  std::string attributes;
  if (!start.empty() && start.back() == kSeparator) {
    attributes = fileSystem.attributes(start.substr(0, start.size() - 1));
  } else {
    attributes = fileSystem.attributes(start);
    if (!HasWildcard(start) && attributes == kFolderSelection) start += kSeparator;
  }
  if (attributes.find('D') == std::string::npos) return SelectFile(fileSystem, start, baseDir);

  // Breadth first: a folder's entries, then those of each plain subfolder in
  // the order found. Links never reach the queue (their letters are never
  // exactly "D"), so no walk can loop.
  FileItems result;
  std::deque<std::string> folders{std::move(start)};
  while (!folders.empty()) {
    FileItems entries = SelectDirectory(fileSystem, folders.front(), baseDir, kFolderSelection);
    folders.pop_front();
    for (const FileItemPtr& entry : entries) {
      if (IsPlainFolder(*entry)) folders.push_back(entry->getFQName());
    }
    result.insert(result.end(), std::make_move_iterator(entries.begin()),
                  std::make_move_iterator(entries.end()));
  }
  return result;
}

}  // namespace deploycore
