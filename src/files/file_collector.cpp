#include "files/file_collector.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/any_depth_selection.h"
#include "files/directory_selection.h"
#include "files/entry_release.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "util/parallel_slices.h"
#include "util/path_containment.h"
#include "util/path_operations.h"
#include "util/room_on_workers.h"

namespace deploycore {

namespace {

/// The folder of the running executable, ending with a backslash.
std::string ExecutableFolder() { return RemoveFileName(platform::ExecutablePath()); }

}  // namespace

FileCollector::FileCollector(platform::FileSystem& fileSystem,
                             const std::optional<std::string>& baseDir,
                             const std::optional<std::string>& destDir)
    : _FileSystem(&fileSystem),
      _BaseDir(baseDir ? *baseDir : ExecutableFolder()),
      _DestDir(destDir) {}

// Appends the entries as they are; the kept-out folder is not applied on this way in.
FileCollector& FileCollector::_addFiles(const FileItems& items) {
  _Files.insert(_Files.end(), items.begin(), items.end());
  return *this;
}

namespace {

/// The device and file number of what `path` (no trailing `\`) leads to;
/// absent where nothing is there or the file system cannot tell.
std::optional<FolderIdentity> IdentityOf(platform::FileSystem& fileSystem,
                                         const std::string& path) {
  const std::vector<platform::DirectoryRow> rows = fileSystem.listDirectory(path, "D");
  if (rows.size() != 1 || (rows[0].device == 0 && rows[0].node == 0)) return std::nullopt;
  return std::make_pair(rows[0].device, rows[0].node);
}

std::string WithoutTrailingSeparator(std::string path) {
  if (path.size() > 1 && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

// A plain folder has one name, which the test by name covers; a link (the
// user's .deploy leading into a base folder, say) leads to a folder that other
// names reach too.
std::optional<FolderIdentity> IdentityOfLinkedFolder(platform::FileSystem& fileSystem,
                                                     const std::string& folder) {
  const std::string own = WithoutTrailingSeparator(folder);
  const platform::FileAttributes attributes = fileSystem.attributes(own);
  if (!attributes.isFolder() || !attributes.isLink()) return {};
  return IdentityOf(fileSystem, own);
}

FileCollector& FileCollector::keepOut(std::string folder, std::optional<FolderIdentity> linkedTo) {
  _KeptOut = std::move(folder);
  _KeptOutIdentity = linkedTo;
  _InLinkedKeptOut.clear();
  return *this;
}

bool FileCollector::_inLinkedKeptOut(std::string path) {
  const bool isFolder = !path.empty() && path.back() == '\\';
  path = WithoutTrailingSeparator(std::move(path));
  std::vector<std::string> judged;
  bool inside = false;
  // From the entry up, until a folder judged before or the root.
  for (std::size_t split = path.rfind('\\'); split != std::string::npos && split > 0;
       split = path.rfind('\\', split - 1)) {
    const std::string folder = path.substr(0, split);
    const auto known = _InLinkedKeptOut.find(folder);
    if (known != _InLinkedKeptOut.end()) {
      inside = known->second;
      break;
    }
    judged.push_back(folder);
    if (IdentityOf(*_FileSystem, folder) == _KeptOutIdentity) {
      inside = true;
      break;
    }
  }
  // A folder below the one found lies in it too; one below a folder outside
  // it that is not it, does not.
  for (const std::string& folder : judged) _InLinkedKeptOut[folder] = inside;
  if (!inside && isFolder) {
    inside = IdentityOf(*_FileSystem, path) == _KeptOutIdentity;
    _InLinkedKeptOut[path] = inside;
  }
  return inside;
}

FileCollector& FileCollector::walkReadOnlyFolders() {
  _Walked = WalkedFolders::PlainAndReadOnly;
  return *this;
}

void FileCollector::_noteGaps(CollectionGaps gaps) {
  const auto keptOut = [&](const std::string& path) {
    return _KeptOut && LiesAtOrBelow(path, *_KeptOut);
  };
  for (UnreadFolder& folder : gaps.unreadFolders) {
    if (!keptOut(folder.path)) _Gaps.unreadFolders.push_back(std::move(folder));
  }
  // An entry that could not be named is judged by the folder it lies in.
  for (UnnamableEntry& entry : gaps.unnamable) {
    if (!keptOut(entry.folder)) _Gaps.unnamable.push_back(std::move(entry));
  }
}

FileList FileCollector::getFileList(ParallelSlices* slices) const {
  // Copies the pointers and not the entries, so a change made through the list also shows in the
  // collector.
  FileItems files;
  ReserveOnWorkers(files, _Files.size(), slices);
  files.insert(files.end(), _Files.begin(), _Files.end());
  return FileList(std::move(files));
}

FileCollector& FileCollector::releaseFiles(ParallelSlices& slices) {
  ReleaseEntries(_Files, slices);
  return *this;
}

FileCollector& FileCollector::useExecutor(ParallelSlices& executor) {
  _OwnExecutor.reset();
  _Executor = &executor;
  return *this;
}

FileCollector& FileCollector::useWorkers(unsigned workers) {
  _OwnExecutor = std::make_shared<ParallelSlices>(workers);
  _Executor = _OwnExecutor.get();
  return *this;
}

bool FileCollector::_addFound(FileItems found) {
  if (_KeptOut) {
    // Judged on several threads, as it only reads; dropped in order.
    const FolderBounds keptOut(*_KeptOut);
    std::vector<char> inKeptOut(found.size());
    const auto judge = [&](std::size_t first, std::size_t end) {
      std::string path;
      for (std::size_t i = first; i < end; ++i) {
        path.clear();
        found[i]->FQName().appendTo(path);
        inKeptOut[i] = keptOut.holdsAtOrBelow(path) ? 1 : 0;
      }
    };
    if (_Executor != nullptr) {
      _Executor->run(found.size(), judge);
    } else {
      judge(0, found.size());
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (inKeptOut[i] != 0) continue;
      if (kept != i) found[kept] = std::move(found[i]);
      ++kept;
    }
    found.resize(kept);
  }
  if (_KeptOutIdentity) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (_inLinkedKeptOut(found[i]->getFQName())) continue;
      if (kept != i) found[kept] = std::move(found[i]);
      ++kept;
    }
    found.resize(kept);
  }
  if (found.empty()) return false;
  if (_Files.empty()) {
    _Files = std::move(found);
  } else {
    _Files.insert(_Files.end(), std::make_move_iterator(found.begin()),
                  std::make_move_iterator(found.end()));
  }
  return true;
}

// Every name is read with its `/` as `\` (see WithOneSeparator), whether it
// comes from a pattern or from the host.

namespace {

/// What addFile finds for one listed name, before the kept-out folder is
/// taken away.
FileItems FindListed(platform::FileSystem& fileSystem, const std::string& fileName,
                     const std::optional<std::string>& folder, const std::string& baseDir,
                     CollectionGaps& gaps) {
  const std::string path =
      PathCombine(WithOneSeparator(folder.value_or("")), WithOneSeparator(fileName));
  // A listed name is a name where a file has it (POSIX names may hold `*`
  // and `?`), and a pattern only where none does.
  FileItems found;
  if (HasWildcard(path)) found = SelectNamedFile(fileSystem, path, baseDir);
  if (found.empty()) found = SelectFile(fileSystem, path, baseDir, &gaps);
  return found;
}

}  // namespace

bool FileCollector::addFile(const std::string& fileName, const std::optional<std::string>& folder) {
  CollectionGaps gaps;
  FileItems found = FindListed(*_FileSystem, fileName, folder, _BaseDir, gaps);
  _noteGaps(std::move(gaps));
  return _addFound(std::move(found));
}

bool FileCollector::addListedFiles(const std::vector<std::string>& names,
                                   const std::optional<std::string>& folder, bool& lastRefused) {
  lastRefused = false;
  if (names.empty()) return false;
  // A model lists every file of a tree: one lookup each, on every worker,
  // each name's findings kept at its place so that they join in list order.
  std::vector<FileItems> found(names.size());
  std::vector<CollectionGaps> gaps(names.size());
  const auto lookUp = [&](std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i)
      found[i] = FindListed(*_FileSystem, names[i], folder, _BaseDir, gaps[i]);
  };
  RunSlices(_executorForLookUps(), names.size(), lookUp);
  return _joinListed(found, gaps, names.size(), lastRefused);
}

ParallelSlices* FileCollector::_executorForLookUps() const {
  return _FileSystem->concurrentSafe() ? _Executor : nullptr;
}

bool FileCollector::_joinListed(std::vector<FileItems>& found, std::vector<CollectionGaps>& gaps,
                                std::size_t count, bool& lastRefused) {
  const std::size_t last = count - 1;
  FileItems before;
  std::size_t entries = 0;
  for (std::size_t i = 0; i < last; ++i) entries += found[i].size();
  before.reserve(entries);
  for (std::size_t i = 0; i < last; ++i) {
    _noteGaps(std::move(gaps[i]));
    before.insert(before.end(), std::make_move_iterator(found[i].begin()),
                  std::make_move_iterator(found[i].end()));
  }
  // Only the last name's answer is the rule's; those before it only add.
  _addFound(std::move(before));
  const std::size_t unread = _Gaps.unreadFolders.size();
  _noteGaps(std::move(gaps[last]));
  lastRefused = _Gaps.unreadFolders.size() > unread;
  return _addFound(std::move(found[last]));
}

namespace {

/// Names entries made from a walk's rows after their folders, one folder's
/// names shared by all of its entries (on one thread).
class RowNamer {
 public:
  RowNamer(const std::string& folder, const std::string& baseDir)
      : _Folder(folder), _BaseDir(baseDir) {}

  /// Names `entry` (filled from `row`) as addFile names the file of the
  /// listed `name`; false where the name would not simply name the row's
  /// file (a path too long to form, one whose steps the combination changes,
  /// a folder outside any relative name): that name is looked up instead.
  bool name(FileItem& entry, const std::string& name, const platform::ListedFileRow& row) {
    const std::string listed = WithOneSeparator(name);
    const std::string path = PathCombine(_Folder, listed);
    if (path.empty()) return false;
    const std::string_view folderPart = std::string_view(path).substr(0, path.rfind('\\') + 1);
    const std::string_view ownName = std::string_view(path).substr(folderPart.size());
    // The walk's own name of the file ends the listed name.
    if (ownName.empty() || !std::string_view(listed).ends_with(ownName) ||
        (listed.size() > ownName.size() && listed[listed.size() - ownName.size() - 1] != '\\')) {
      return false;
    }
    if (!_Last || _Last->fqPart != folderPart) {
      const auto known = _Known.find(std::string(folderPart));
      if (known != _Known.end()) {
        _Last = known->second;
      } else {
        std::string relativePart =
            PathRelativePathTo(_BaseDir, true, std::string(folderPart), true);
        if (relativePart.empty()) return false;
        _Last = std::make_shared<const FolderNames>(
            FolderNames{std::string(folderPart), std::move(relativePart)});
        _Known.emplace(folderPart, _Last);
      }
    }
    FillFromRow(entry, row, std::string(ownName));
    entry.nameIn(_Last, false);
    return true;
  }

 private:
  const std::string _Folder;
  const std::string& _BaseDir;
  std::shared_ptr<const FolderNames> _Last;
  std::unordered_map<std::string, std::shared_ptr<const FolderNames>> _Known;
};

}  // namespace

bool FileCollector::addListedEntries(const platform::SourceListing& listing,
                                     const std::optional<std::string>& folder, bool& lastRefused) {
  const std::vector<std::string>& names = listing.names;
  lastRefused = false;
  if (names.empty()) return false;
  const auto rowOf = [&listing](std::size_t i) -> const platform::ListedFileRow* {
    return i < listing.rows.size() && listing.rows[i] ? &*listing.rows[i] : nullptr;
  };
  // The entries of the rows in one block, made here and named on the workers;
  // only the names they cannot name are looked up, and only those keep
  // findings and gaps of their own.
  std::vector<std::size_t> blockAt(names.size(), 0);
  std::size_t rows = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (rowOf(i) != nullptr) blockAt[i] = rows++;
  }
  FileItems block = NewEntryBlock(rows);
  std::vector<char> named(names.size(), 0);
  const std::string base = WithOneSeparator(folder.value_or(""));
  RunSlices(_executorForLookUps(), names.size(), [&](std::size_t first, std::size_t end) {
    RowNamer namer(base, _BaseDir);
    for (std::size_t i = first; i < end; ++i) {
      const platform::ListedFileRow* row = rowOf(i);
      if (row != nullptr && namer.name(*block[blockAt[i]], names[i], *row)) named[i] = 1;
    }
  });
  std::vector<std::size_t> lookedUp;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (named[i] == 0) lookedUp.push_back(i);
  }
  std::vector<FileItems> found(lookedUp.size());
  std::vector<CollectionGaps> gaps(lookedUp.size());
  RunSlices(_executorForLookUps(), lookedUp.size(), [&](std::size_t first, std::size_t end) {
    for (std::size_t k = first; k < end; ++k)
      found[k] = FindListed(*_FileSystem, names[lookedUp[k]], folder, _BaseDir, gaps[k]);
  });
  // Joined as _joinListed joins: only the last name's answer is the rule's.
  const std::size_t last = names.size() - 1;
  FileItems before;
  before.reserve(rows + lookedUp.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < last; ++i) {
    if (named[i] != 0) {
      before.push_back(std::move(block[blockAt[i]]));
      continue;
    }
    _noteGaps(std::move(gaps[k]));
    before.insert(before.end(), std::make_move_iterator(found[k].begin()),
                  std::make_move_iterator(found[k].end()));
    ++k;
  }
  _addFound(std::move(before));
  if (named[last] != 0) return _addFound(FileItems{std::move(block[blockAt[last]])});
  const std::size_t unread = _Gaps.unreadFolders.size();
  _noteGaps(std::move(gaps[k]));
  lastRefused = _Gaps.unreadFolders.size() > unread;
  return _addFound(std::move(found[k]));
}

bool FileCollector::addFiles(const std::string& folder) {
  CollectionGaps gaps;
  // The star is joined without a separator, so `C:\proj\bin` would become C:\proj\bin* and match
  // names in C:\proj.
  FileItems found = SelectFile(*_FileSystem, WithOneSeparator(folder) + "*", _BaseDir, &gaps);
  _noteGaps(std::move(gaps));
  return _addFound(std::move(found));
}

bool FileCollector::addItem(const std::string& item) {
  const std::string pattern = WithOneSeparator(item);
  CollectionGaps gaps;
  FileItems found;
  if (SelectsStepByStep(pattern)) {
    found = SelectAtAnyDepth(*_FileSystem, pattern, _BaseDir, _KeptOut, &gaps, _Walked, _Executor);
  } else {
    // The kind is read from the combined path, so a relative folder is walked
    // whatever the process's current folder is. Only a plain folder is walked
    // (and a read-only one when told): links, junctions and hidden folders are
    // not. A pattern's wildcards pick files, never a folder that has the
    // pattern's text for its name.
    const std::string path = PathCombine(_BaseDir, pattern);
    found = !HasWildcard(pattern) && IsWalkedFolder(_FileSystem->attributes(path), _Walked)
                ? CollectFiles(*_FileSystem, path, _BaseDir, &gaps, _Walked, _Executor)
                : SelectFile(*_FileSystem, path, _BaseDir, &gaps);
  }
  _noteGaps(std::move(gaps));
  return _addFound(std::move(found));
}

bool FileCollector::addNamed(const std::string& named) {
  const std::string path = WithOneSeparator(named);
  CollectionGaps gaps;
  FileItems found = IsWalkedFolder(_FileSystem->attributes(path), _Walked)
                        ? CollectFiles(*_FileSystem, path, _BaseDir, &gaps, _Walked, _Executor)
                        : SelectNamedFile(*_FileSystem, path, _BaseDir);
  _noteGaps(std::move(gaps));
  return _addFound(std::move(found));
}

}  // namespace deploycore
