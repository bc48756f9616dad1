#include "files/directory_selection.h"

#include <deque>
#include <memory>
#include <utility>

#include "files/folder_walk.h"
#include "platform/file_system.h"
#include "util/path_operations.h"

namespace deploycore {

namespace {

constexpr char kSeparator = '\\';
const std::string kFolderSelection = "D";

/// Gives every entry its two names: the folder part (or the relative part)
/// followed by the entry's own name, and a backslash for a plain folder.
/// Nothing is named when the relative part could not be formed (a path too
/// long for the shell functions): such entries would land at the wrong place.
FileItems NameEntries(FileItems entries, const std::string& folderPart,
                      const std::string& relativePart, bool markFolders, WalkedFolders walked) {
  if (entries.empty() || relativePart.empty()) return {};
  for (const FileItemPtr& entry : entries) {
    const bool folder = markFolders && IsWalkedFolder(entry->Attr, walked);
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

/// Notes what the listing of `folderPart` could not give as rows.
void NoteGaps(const platform::ListingGaps& listing, const std::string& folderPart,
              const std::string& baseDir, CollectionGaps* gaps) {
  if (gaps == nullptr) return;
  if (listing.error != 0) {
    gaps->unreadFolders.push_back({folderPart, RelativeFolder(baseDir, folderPart), listing.error});
  }
  for (const std::string& name : listing.unnamable) gaps->unnamable.push_back({folderPart, name});
}

}  // namespace

bool HasWildcard(const std::string& path) { return path.find_first_of("?*") != std::string::npos; }

bool IsWalkedFolder(const std::string& attributes, WalkedFolders walked) {
  return attributes == kFolderSelection ||
         (walked == WalkedFolders::PlainAndReadOnly && attributes == "DR");
}

FileItems ExecuteSelection(platform::FileSystem& fileSystem, const std::string& mask,
                           const std::optional<std::string>& selection,
                           platform::ListingGaps* gaps) {
  platform::ListingGaps ignored;
  std::vector<platform::DirectoryRow> rows =
      fileSystem.listDirectory(mask, selection, gaps ? *gaps : ignored);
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
    if (entry->Attr.empty() || entry->Attr[0] != 'D') entry->Size = row.size;
    entries.push_back(std::move(entry));
  }
  return entries;
}

FileItems SelectDirectory(platform::FileSystem& fileSystem, const std::string& folderPath,
                          const std::string& baseDir, const std::optional<std::string>& selection,
                          CollectionGaps* gaps, WalkedFolders walked) {
  platform::ListingGaps listing;
  FileItems entries = ExecuteSelection(fileSystem, folderPath, selection, &listing);
  const std::string folderPart = RemoveFileName(folderPath);
  NoteGaps(listing, folderPart, baseDir, gaps);
  if (entries.empty()) return entries;
  return NameEntries(std::move(entries), folderPart, RelativeFolder(baseDir, folderPart), true,
                     walked);
}

FileItems SelectFile(platform::FileSystem& fileSystem, const std::string& filePath,
                     const std::string& baseDir, CollectionGaps* gaps) {
  platform::ListingGaps listing;
  FileItems entries = ExecuteSelection(fileSystem, filePath, std::nullopt, &listing);
  // Both names start from the same folder part, so a path that ends with a
  // backslash (a folder's files) gets relative names inside that folder.
  const std::string folderPart = RemoveFileName(filePath);
  NoteGaps(listing, folderPart, baseDir, gaps);
  if (entries.empty()) return entries;
  return NameEntries(std::move(entries), folderPart, RelativeFolder(baseDir, folderPart), false,
                     WalkedFolders::Plain);
}

FileItems CollectFiles(platform::FileSystem& fileSystem, const std::string& path,
                       const std::string& baseDir, CollectionGaps* gaps, WalkedFolders walked,
                       unsigned workers) {
  std::string start = path;
  std::string attributes;
  if (!start.empty() && start.back() == kSeparator) {
    attributes = fileSystem.attributes(start.substr(0, start.size() - 1));
  } else {
    attributes = fileSystem.attributes(start);
    if (!HasWildcard(start) && IsWalkedFolder(attributes, walked)) start += kSeparator;
  }
  if (attributes.find('D') == std::string::npos) {
    return SelectFile(fileSystem, start, baseDir, gaps);
  }

  return WalkFolders(fileSystem, std::move(start), baseDir, gaps, walked, workers);
}

}  // namespace deploycore
