/*
 * Plays changes to files and folders in memory on top of a wrapped file system, which is asked
 * only to read. Each change is kept in _Entries under a normalized path key, and _Children lists
 * the pretended entries of a folder for listings. Queries go through find, which decides whether
 * an entry, a deletion or the wrapped system answers for a path. Changes check first and then call
 * put or remove, which keep the two maps in step, and count themselves only on success. Refusals
 * made here store their code through fail, for lastError.
 */
#include "platform/dry_run_file_system.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/ascii_case.h"
#include "platform/listing_order.h"
#include "platform/wildcard_match.h"

namespace platform {

namespace {

// The codes a real backend gives for the same refusals.
#if defined(_WIN32)
constexpr std::uint32_t kFileNotFound = 2;      // ERROR_FILE_NOT_FOUND
constexpr std::uint32_t kPathNotFound = 3;      // ERROR_PATH_NOT_FOUND
constexpr std::uint32_t kIsAFolder = 5;         // ERROR_ACCESS_DENIED
constexpr std::uint32_t kFolderNotEmpty = 145;  // ERROR_DIR_NOT_EMPTY
constexpr std::uint32_t kAlreadyExists = 183;   // ERROR_ALREADY_EXISTS
constexpr std::uint32_t kNotAFolder = 267;      // ERROR_DIRECTORY
#else
// POSIX has one code for a missing file and a missing folder, so these two share it.
constexpr std::uint32_t kFileNotFound = ENOENT;
constexpr std::uint32_t kPathNotFound = ENOENT;
constexpr std::uint32_t kIsAFolder = EISDIR;
constexpr std::uint32_t kFolderNotEmpty = ENOTEMPTY;
constexpr std::uint32_t kAlreadyExists = EEXIST;
constexpr std::uint32_t kNotAFolder = ENOTDIR;
#endif

// Both backends take `/` for a separator, as Windows does.
constexpr const char* kSeparators = "\\/";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveRoot(std::string_view path) {
  return path.size() == 3 && path[1] == ':' && IsSeparator(path[2]);
}

/// The key of a path: `\` separators, without trailing ones (a root keeps
/// its own), letter case folded where `foldCase`.
std::string KeyOf(std::string_view path, bool foldCase) {
  // One path must give one key however it is written: with folding, `C:\Sites/App\` becomes
  // `c:\sites\app`. The loop below stops at `c:\`, since `c:` without its separator would no
  // longer be the root.
  std::string key = foldCase ? ToLowerAscii(path) : std::string(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  while (key.size() > 1 && key.back() == '\\' && !IsDriveRoot(key)) key.pop_back();
  return key;
}

/// The key of the folder holding `key`; absent for a root or a bare name.
std::optional<std::string> ParentKeyOf(const std::string& key) {
  // Roots have no parent, which ends the climb in find.
  if (key == "\\" || IsDriveRoot(key)) return std::nullopt;
  const std::size_t split = key.rfind('\\');
  if (split == std::string::npos) return std::nullopt;
  if (split == 0) return std::string("\\");
  // The root keeps its separator so that it equals the key KeyOf makes for it: `c:\a` splits at 2
  // and gives `c:\`, not `c:`.
  if (split == 2 && key[1] == ':') return key.substr(0, 3);
  return key.substr(0, split);
}

/// The last part of a path, trailing separators ignored.
std::string NameOf(std::string_view path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.remove_suffix(1);
  const std::size_t split = path.find_last_of(kSeparators);
  return std::string(split == std::string::npos ? path : path.substr(split + 1));
}

/// The folder part of a path, up to and including its last separator.
std::string FolderOf(std::string_view path) {
  // A bare name gives an empty folder, which isFolder refuses. A path that ends in a separator
  // gives itself, so callers that accept one strip it first.
  const std::size_t split = path.find_last_of(kSeparators);
  return split == std::string::npos ? std::string() : std::string(path.substr(0, split + 1));
}

/// A row for something made now, dated in UTC like the backends' rows.
DirectoryRow RowMadeNow(std::string name, std::uint64_t size, FileAttributes attributes) {
  using namespace std::chrono;
  // Read once, so that the date and the time of day belong to the same moment even around
  // midnight.
  const auto now = system_clock::now();
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{floor<seconds>(now - day)};
  char dateText[16];
  char timeText[16];
  std::snprintf(dateText, sizeof dateText, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  std::snprintf(timeText, sizeof timeText, "%02d:%02d:%02d", static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  // No write stamp: a pretended write is ordered by compareWriteTimes alone.
  return DirectoryRow{std::move(name), size, dateText, timeText, attributes, std::nullopt};
}

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

std::string DryRunFileSystem::keyOf(std::string_view path) const {
  // Folding follows the wrapped system, so two spellings share an entry only where they name the
  // same file there.
  return KeyOf(path, getInner().namesIgnoreCase());
}

DryRunFileSystem::Lookup DryRunFileSystem::find(const std::string& path) {
  // Until something is pretended the wrapped system answers for every path, and no key needs to be
  // made.
  if (_Entries.empty()) return {Presence::Real, nullptr};
  const std::string key = keyOf(path);
  // The path's own entry is asked before its parents, as a file put into a pretended folder has an
  // entry below another entry.
  if (auto it = _Entries.find(key); it != _Entries.end()) {
    switch (it->second.kind) {
      case Kind::Deleted:
        return {Presence::Absent, nullptr};
      case Kind::Folder:
        return {Presence::Folder, &it->second};
      case Kind::File:
        return {Presence::File, &it->second};
    }
  }
  // Below a deleted path or a pretended folder nothing real shows: a
  // pretended folder was made where nothing was, so it holds only what was
  // pretended in it.
  for (auto parent = ParentKeyOf(key); parent; parent = ParentKeyOf(*parent)) {
    // One entry anywhere above is enough. With `c:\a` deleted, `c:\a\b\x.txt` climbs to `c:\a\b`,
    // which has no entry, and then to `c:\a`, which has one, so the file is absent although it is
    // still on disk.
    if (_Entries.count(*parent) != 0) return {Presence::Absent, nullptr};
  }
  return {Presence::Real, nullptr};
}

bool DryRunFileSystem::isFolder(const std::string& path) {
  if (path.empty()) return false;
  const Lookup lookup = find(path);
  if (lookup.presence == Presence::Real) return getInner().attributes(path).isFolder();
  return lookup.presence == Presence::Folder;
}

std::optional<DryRunFileSystem::Content> DryRunFileSystem::contentOf(const std::string& path) {
  const Lookup lookup = find(path);
  switch (lookup.presence) {
    case Presence::File:
      // A pretended copy holds no bytes, only the path of the real file that has them; the caller
      // reads from there.
      if (lookup.entry->copiedFrom) return Content{lookup.entry->copiedFrom, nullptr};
      return Content{std::nullopt, lookup.entry};
    case Presence::Real: {
      const FileAttributes attributes = getInner().attributes(path);
      if (!attributes.exists() || attributes.isFolder()) return std::nullopt;
      return Content{path, nullptr};
    }
    case Presence::Absent:
    case Presence::Folder:
      break;
  }
  return std::nullopt;
}

std::optional<DryRunFileSystem::WriteTime> DryRunFileSystem::writeTimeOf(const std::string& path) {
  const std::optional<Content> content = contentOf(path);
  if (!content) return std::nullopt;
  if (content->realPath) {
    // A copy leads to a real path but may have been given a time of its own, which must win. For a
    // path without an entry, lookup.entry is null.
    const Lookup lookup = find(path);
    if (lookup.entry && lookup.entry->givenTime) return lookup.entry->givenTime;
    return WriteTime{content->realPath, 0};
  }
  if (content->written->givenTime) return content->written->givenTime;
  return WriteTime{std::nullopt, content->written->writeSequence};
}

// A file already at the target is no obstacle, since put replaces its entry; only a missing folder
// or a folder of that name is refused.
bool DryRunFileSystem::canPutFileAt(const std::string& target) {
  if (!isFolder(FolderOf(target))) return fail(kPathNotFound);
  if (isFolder(target)) return fail(kIsAFolder);
  return true;
}

void DryRunFileSystem::put(const std::string& path, Entry entry) {
  const std::string key = keyOf(path);
  // Listings find pretended entries through this index, so an entry stored without it would exist
  // for find but not be listed.
  if (const auto parent = ParentKeyOf(key)) _Children[*parent].insert(key);
  _Entries[key] = std::move(entry);
}

void DryRunFileSystem::remove(const std::string& path) {
  const std::string key = keyOf(path);
  if (const auto parent = ParentKeyOf(key)) {
    if (auto it = _Children.find(*parent); it != _Children.end()) it->second.erase(key);
  }
  // The key keeps an entry instead of being erased; with no entry left, find would let the real
  // file show through again.
  _Entries[key] = Entry{};
}

std::optional<DirectoryRow> DryRunFileSystem::realRowOf(const std::string& path) {
  std::optional<DirectoryRow> row = getInner().entryRow(path);
  if (!row || row->attributes.isFolder()) return std::nullopt;
  return row;
}

bool DryRunFileSystem::fail(std::uint32_t code) {
  _OwnError = code;
  return false;
}

std::vector<DirectoryRow> DryRunFileSystem::listDirectory(
    const std::string& mask, const std::optional<std::string>& selection, ListingGaps& gaps) {
  gaps = ListingGaps{};
  const std::size_t split = mask.find_last_of(kSeparators);
  // With nothing pretended, or a mask that names no folder, the wrapped system's answer stands
  // unchanged.
  if (_Entries.empty() || split == std::string::npos) {
    passOn();
    return getInner().listDirectory(mask, selection, gaps);
  }
  const std::string folder = mask.substr(0, split + 1);
  const ListingMask wanted(mask.substr(split + 1), getInner().namesIgnoreCase());
  const bool withFolders = selection && selection->find('D') != std::string::npos;
  const Lookup lookup = find(folder);
  std::vector<DirectoryRow> rows;
  std::unordered_set<std::string> seen;
  if (lookup.presence == Presence::Real) {
    passOn();
    for (DirectoryRow& row : getInner().listDirectory(mask, selection, gaps)) {
      if (IsDotEntry(row.name)) {
        rows.push_back(std::move(row));
        continue;
      }
      const std::string childKey = keyOf(folder + row.name);
      const auto it = _Entries.find(childKey);
      if (it == _Entries.end()) {
        rows.push_back(std::move(row));
        continue;
      }
      // Noted for deleted entries as well as for replaced ones, so that addPretendedChildren does
      // not list a replaced child a second time.
      seen.insert(childKey);
      if (it->second.kind == Kind::File || (it->second.kind == Kind::Folder && withFolders)) {
        rows.push_back(it->second.row);
      }
    }
  } else if (lookup.presence == Presence::Folder) {
    // The wrapped system knows nothing of this folder, so the two dot entries are made up here
    // when folders are asked for.
    if (withFolders) {
      for (const char* dot : {".", ".."}) {
        if (wanted.matches(dot)) rows.push_back(RowMadeNow(dot, 0, FileAttributes::Folder));
      }
    }
  } else {
    fail(kPathNotFound);
    return rows;
  }
  addPretendedChildren(keyOf(folder), wanted, withFolders, seen, rows);
  // Pretended rows were added behind the real ones, so the whole list needs sorting again.
  rows = SortedByName(std::move(rows));
  return rows;
}

void DryRunFileSystem::addPretendedChildren(const std::string& folderKey, const ListingMask& wanted,
                                            bool withFolders, std::unordered_set<std::string>& seen,
                                            std::vector<DirectoryRow>& rows) {
  const auto children = _Children.find(folderKey);
  if (children == _Children.end()) return;
  for (const std::string& childKey : children->second) {
    if (seen.count(childKey) != 0) continue;
    // at() relies on every indexed child having an entry: put adds both, and remove takes the key
    // out of the index but leaves an entry.
    const Entry& entry = _Entries.at(childKey);
    if (entry.kind == Kind::Folder && !withFolders) continue;
    if (wanted.matches(entry.row.name)) rows.push_back(entry.row);
  }
}

FileAttributes DryRunFileSystem::attributes(const std::string& path) {
  const Lookup lookup = find(path);
  switch (lookup.presence) {
    case Presence::Real:
      passOn();
      return getInner().attributes(path);
    case Presence::Folder:
      return FileAttributes::Folder;
    case Presence::File:
      // Like Windows, a name with a trailing separator must be a folder.
      if (path.empty() || !IsSeparator(path.back())) return lookup.entry->row.attributes;
      fail(kNotAFolder);
      return {};
    case Presence::Absent:
      break;
  }
  fail(kFileNotFound);
  return {};
}

std::optional<DirectoryRow> DryRunFileSystem::entryRow(const std::string& path) {
  const Lookup lookup = find(path);
  switch (lookup.presence) {
    case Presence::Real:
      passOn();
      return getInner().entryRow(path);
    case Presence::Folder:
    case Presence::File:
      return lookup.entry->row;
    case Presence::Absent:
      break;
  }
  fail(kFileNotFound);
  return std::nullopt;
}

bool DryRunFileSystem::fileExists(const std::string& path) {
  const Lookup lookup = find(path);
  if (lookup.presence == Presence::Real) {
    passOn();
    return getInner().fileExists(path);
  }
  if (lookup.presence == Presence::File) return true;
  return fail(kFileNotFound);
}

int DryRunFileSystem::compareWriteTimes(const std::string& first, const std::string& second) {
  const std::optional<WriteTime> a = writeTimeOf(first);
  const std::optional<WriteTime> b = writeTimeOf(second);
  if (!a || !b) {
    fail(kFileNotFound);
    return 1;
  }
  // A copy stands for its real source here, so two real times are compared by the system that
  // knows them.
  if (a->realPath && b->realPath) {
    passOn();
    return getInner().compareWriteTimes(*a->realPath, *b->realPath);
  }
  // Written files are newer than every real one, later writes newer than earlier.
  const std::uint64_t sequenceA = a->realPath ? 0 : a->sequence;
  const std::uint64_t sequenceB = b->realPath ? 0 : b->sequence;
  if (sequenceA == sequenceB) return 0;
  // Writes numbered 3 and 5 give -1, as the first is older. A real file counts as 0, so a real one
  // against write 3 gives -1 too.
  return sequenceA < sequenceB ? -1 : 1;
}

bool DryRunFileSystem::createDirectory(const std::string& path) {
  const Lookup lookup = find(path);
  const bool exists = lookup.presence == Presence::Folder || lookup.presence == Presence::File ||
                      (lookup.presence == Presence::Real && getInner().attributes(path).exists());
  if (exists) return fail(kAlreadyExists);
  // The trailing separators must go first: FolderOf(`c:\a\b\`) would give the new folder itself,
  // which does not exist yet, instead of `c:\a\`.
  std::string own = path;
  while (own.size() > 1 && IsSeparator(own.back())) own.pop_back();
  if (!isFolder(FolderOf(own))) return fail(kPathNotFound);
  Entry entry;
  entry.kind = Kind::Folder;
  entry.row = RowMadeNow(NameOf(own), 0, FileAttributes::Folder);
  put(own, std::move(entry));
  ++_ChangeCount;
  return true;
}

bool DryRunFileSystem::removeDirectory(const std::string& path) {
  const Lookup lookup = find(path);
  bool isLink = false;
  if (lookup.presence == Presence::Real) {
    const FileAttributes attributes = getInner().attributes(path);
    if (!attributes.exists()) return fail(kFileNotFound);
    if (!attributes.isFolder()) return fail(kNotAFolder);
    isLink = attributes.isLink();
  } else if (lookup.presence == Presence::File) {
    return fail(kNotAFolder);
  } else if (lookup.presence == Presence::Absent) {
    return fail(kFileNotFound);
  }
  // A link goes by itself, whatever the folder it leads to holds.
  if (!isLink) {
    std::string own = path;
    while (own.size() > 1 && IsSeparator(own.back())) own.pop_back();
    // Listed through this layer, so real files already deleted in the dry run no longer keep the
    // folder from being empty. `D` brings in subfolders, which count as content too.
    for (const DirectoryRow& row : listDirectory(own + "\\", std::string("D"))) {
      if (!IsDotEntry(row.name)) return fail(kFolderNotEmpty);
    }
  }
  remove(path);
  ++_ChangeCount;
  return true;
}

bool DryRunFileSystem::deleteFile(const std::string& path) {
  const Lookup lookup = find(path);
  if (lookup.presence == Presence::Real) {
    const FileAttributes attributes = getInner().attributes(path);
    if (!attributes.exists()) return fail(kFileNotFound);
    if (attributes.isFolder() && !attributes.isLink()) return fail(kIsAFolder);
  } else if (lookup.presence == Presence::Folder) {
    return fail(kIsAFolder);
  } else if (lookup.presence == Presence::Absent) {
    return fail(kFileNotFound);
  }
  remove(path);
  ++_ChangeCount;
  return true;
}

std::optional<std::string> DryRunFileSystem::readFile(const std::string& path) {
  const std::optional<Content> content = contentOf(path);
  if (!content) {
    fail(kFileNotFound);
    return std::nullopt;
  }
  if (content->realPath) {
    passOn();
    return getInner().readFile(*content->realPath);
  }
  return content->written->bytes;
}

bool DryRunFileSystem::writeFile(const std::string& path, std::string_view bytes) {
  if (!canPutFileAt(path)) return false;
  // A fresh entry, so overwriting a copied file drops its link to the real source and any time it
  // was given.
  Entry entry;
  entry.kind = Kind::File;
  entry.row = RowMadeNow(NameOf(path), bytes.size(), FileAttributes::Archive);
  entry.bytes = std::string(bytes);
  entry.writeSequence = ++_WriteSequence;
  put(path, std::move(entry));
  ++_ChangeCount;
  return true;
}

// The pretended copy sees its source as listed, unchanged while it is read.
std::optional<CopiedFile> DryRunFileSystem::copyFile(const std::string& source,
                                                     const std::string& target) {
  // A copy of a copy leads straight to the first source: if b was copied from the real a, copying
  // b to c records a, so c does not depend on what later happens to b.
  const std::optional<Content> content = contentOf(source);
  if (!content) {
    fail(isFolder(source) ? kIsAFolder : kFileNotFound);
    return std::nullopt;
  }
  if (!canPutFileAt(target)) return std::nullopt;
  Entry entry;
  if (content->realPath) {
    entry.kind = Kind::File;
    entry.copiedFrom = content->realPath;
    // The real file may have gone since it was looked up; an empty row with today's date then
    // stands in.
    entry.row = realRowOf(*content->realPath).value_or(RowMadeNow("", 0, FileAttributes::Archive));
  } else {
    entry = *content->written;  // a copy keeps the write time of its source
  }
  // The row still carries the source's name, and listings show the name from the row.
  entry.row.name = NameOf(target);
  // Taken before the entry is moved into the map.
  const FileState state{entry.row.size, entry.row.writeStamp};
  put(target, std::move(entry));
  ++_ChangeCount;
  return CopiedFile{state, state, state.size};
}

bool DryRunFileSystem::moveFileReplacing(const std::string& source, const std::string& target) {
  const Lookup lookup = find(source);
  Entry entry;
  if (lookup.presence == Presence::File) {
    // A copy of the whole entry, since remove(source) below overwrites the stored one; a given
    // time and the write number travel with it.
    entry = *lookup.entry;
  } else if (lookup.presence == Presence::Real && !isFolder(source)) {
    const std::optional<DirectoryRow> row = realRowOf(source);
    if (!row) return fail(kFileNotFound);
    entry.kind = Kind::File;
    entry.copiedFrom = source;  // the real file keeps its content on disk
    entry.row = *row;
  } else {
    return fail(kFileNotFound);
  }
  // Spellings with one key name the same file, such as `a\x.txt` and `a/x.txt`; nothing moves and
  // no change is counted.
  if (keyOf(source) == keyOf(target)) return true;
  // Checked before the source is removed, so a refused move leaves it where it was.
  if (!canPutFileAt(target)) return false;
  entry.row.name = NameOf(target);
  remove(source);
  put(target, std::move(entry));
  ++_ChangeCount;
  return true;
}

bool DryRunFileSystem::copyWriteTime(const std::string& model, const std::string& target) {
  // Fixed now: a later write to the model does not change the time the target was given.
  const std::optional<WriteTime> time = writeTimeOf(model);
  if (!time || !contentOf(target)) return fail(kFileNotFound);
  const Lookup lookup = find(target);
  // The listed stamp was the old time's; without one, times are compared here.
  if (lookup.presence == Presence::File) {
    lookup.entry->givenTime = time;
    lookup.entry->row.writeStamp.reset();
  } else {
    const std::optional<DirectoryRow> row = realRowOf(target);
    if (!row) return fail(kFileNotFound);
    // A real file gets an entry that names itself as its source: reads still reach the bytes on
    // disk, while the given time is found in the entry.
    Entry entry;
    entry.kind = Kind::File;
    entry.copiedFrom = target;  // the real file keeps its content on disk
    entry.row = *row;
    entry.row.writeStamp.reset();
    entry.givenTime = time;
    put(target, std::move(entry));
  }
  ++_ChangeCount;
  return true;
}

bool DryRunFileSystem::flushFile(const std::string& path) {
  const Lookup lookup = find(path);
  if (lookup.presence == Presence::File) return true;
  if (lookup.presence == Presence::Real && !isFolder(path) && realRowOf(path)) return true;
  return fail(kFileNotFound);
}

bool DryRunFileSystem::flushFolder(const std::string& path) {
  // fail returns false, so a missing folder stores its code and gives the result in one
  // expression.
  return isFolder(path) || fail(kPathNotFound);
}

std::uint32_t DryRunFileSystem::lastError() {
  // A refusal made by this layer goes before whatever the wrapped system last reported.
  return _OwnError ? *_OwnError : getInner().lastError();
}

}  // namespace platform
