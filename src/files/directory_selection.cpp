#include "files/directory_selection.h"

#include <deque>
#include <memory>
#include <utility>

#include "files/folder_walk.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "util/path_operations.h"

namespace deploycore {

namespace {

constexpr char kSeparator = '\\';

/// Gives every entry its two names: the folder part (or the relative part)
/// followed by the entry's own name, and a backslash for a plain folder.
/// Nothing is named when the relative part could not be formed: such entries
/// would land at the wrong place.
FileItems NameEntries(FileItems entries, const std::string& folderPart,
                      const std::string& relativePart, bool markFolders, WalkedFolders walked) {
  if (entries.empty() || relativePart.empty()) return {};
  const auto folder = std::make_shared<const FolderNames>(FolderNames{folderPart, relativePart});
  for (const FileItemPtr& entry : entries) {
    entry->nameIn(folder, markFolders && IsWalkedFolder(entry->getAttributes(), walked));
  }
  return entries;
}

bool IsDotName(const std::string& name) { return name == "." || name == ".."; }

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

/// Entries that can not be named because their folder's path is past the
/// longest path: noted as a folder that could not be read, for that reason.
FileItems NoteUnnamed(const std::string& folderPart, const std::string& baseDir,
                      CollectionGaps* gaps) {
  if (gaps != nullptr) {
    // The relative name as plain text: what the cleanup keeps below it.
    const bool below = folderPart.compare(0, baseDir.size(), baseDir) == 0;
    std::string relName = below ? folderPart.substr(baseDir.size()) : folderPart;
    if (below && !relName.empty() && relName.front() == kSeparator) relName.erase(0, 1);
    gaps->unreadFolders.push_back({folderPart, ".\\" + relName, platform::PathTooLongError()});
  }
  return {};
}

}  // namespace

// One allocation for a whole listing instead of one per entry.
FileItems NewEntryBlock(std::size_t count) {
  const auto block = std::make_shared<std::vector<FileItem>>(count);
  FileItems entries;
  entries.reserve(count);
  for (FileItem& entry : *block) entries.emplace_back(block, &entry);
  return entries;
}

void FillFromRow(FileItem& entry, const platform::DirectoryRow& row, std::string name) {
  entry.setName(std::move(name));
  entry.setWriteDateAndTime(row.writeDate, row.writeTime);
  entry.setAttributes(row.attributes);
  entry.setWriteStamp(row.writeStamp);
  if (!row.attributes.isFolder()) entry.Size = row.size;
}

void FillFromRow(FileItem& entry, const platform::ListedFileRow& row, std::string name) {
  entry.setName(std::move(name));
  entry.setWriteDateAndTime(row.writeDate, row.writeTime);
  entry.setAttributes(row.attributes);
  entry.setWriteStamp(row.writeStamp);
  entry.Size = row.size;
}

bool HasWildcard(const std::string& path) { return path.find_first_of("?*") != std::string::npos; }

bool IsWalkedFolder(platform::FileAttributes attributes, WalkedFolders walked) {
  using platform::FileAttributes;
  return attributes.isPlainFolder() ||
         (walked == WalkedFolders::PlainAndReadOnly &&
          attributes == (FileAttributes(FileAttributes::Folder) | FileAttributes::ReadOnly));
}

FileItems ExecuteSelection(platform::FileSystem& fileSystem, const std::string& mask,
                           const std::optional<std::string>& selection,
                           platform::ListingGaps* gaps) {
  platform::ListingGaps ignored;
  std::vector<platform::DirectoryRow> rows =
      fileSystem.listDirectory(mask, selection, gaps ? *gaps : ignored);
  std::size_t count = 0;
  for (const platform::DirectoryRow& row : rows) count += IsDotName(row.name) ? 0 : 1;
  FileItems entries = NewEntryBlock(count);
  std::size_t at = 0;
  for (platform::DirectoryRow& row : rows) {
    if (IsDotName(row.name)) continue;
    FileItem& entry = *entries[at++];
    FillFromRow(entry, row, std::move(row.name));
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
  const std::string relativePart = RelativeFolder(baseDir, folderPart);
  if (relativePart.empty() && folderPart.size() > kMaxPathLength) {
    return NoteUnnamed(folderPart, baseDir, gaps);
  }
  return NameEntries(std::move(entries), folderPart, relativePart, true, walked);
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
  const std::string relativePart = RelativeFolder(baseDir, folderPart);
  if (relativePart.empty() && folderPart.size() > kMaxPathLength) {
    return NoteUnnamed(folderPart, baseDir, gaps);
  }
  return NameEntries(std::move(entries), folderPart, relativePart, false, WalkedFolders::Plain);
}

FileItems SelectNamedFile(platform::FileSystem& fileSystem, const std::string& filePath,
                          const std::string& baseDir) {
  std::optional<platform::DirectoryRow> row = fileSystem.entryRow(filePath);
  if (!row || row->attributes.isFolder()) return {};
  FileItems entries = NewEntryBlock(1);
  FileItem& entry = *entries.front();
  entry.setName(std::move(row->name));
  entry.setWriteDateAndTime(row->writeDate, row->writeTime);
  entry.setAttributes(row->attributes);
  entry.setWriteStamp(row->writeStamp);
  entry.Size = row->size;
  const std::string folderPart = RemoveFileName(filePath);
  return NameEntries(std::move(entries), folderPart, RelativeFolder(baseDir, folderPart), false,
                     WalkedFolders::Plain);
}

FileItems CollectFiles(platform::FileSystem& fileSystem, const std::string& path,
                       const std::string& baseDir, CollectionGaps* gaps, WalkedFolders walked,
                       ParallelSlices* executor) {
  std::string start = path;
  platform::FileAttributes attributes;
  if (!start.empty() && start.back() == kSeparator) {
    attributes = fileSystem.attributes(start.substr(0, start.size() - 1));
  } else {
    attributes = fileSystem.attributes(start);
    // A path is a name here: a folder named a*b is that folder.
    if (IsWalkedFolder(attributes, walked)) start += kSeparator;
  }
  if (!attributes.isFolder()) {
    return SelectFile(fileSystem, start, baseDir, gaps);
  }

  return WalkFolders(fileSystem, std::move(start), baseDir, gaps, walked, executor);
}

}  // namespace deploycore
