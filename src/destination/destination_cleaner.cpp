// The cleanup of a destination folder: whatever no target plans or protects
// with an include-once pattern goes, files first, then folders, deepest
// first.

#include "destination/destination_cleaner.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "destination/destination_events.h"
#include "destination/folders_ahead.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/cancellation.h"
#include "platform/file_system.h"
#include "target/deploy_target.h"
#include "util/ordered_work.h"
#include "util/parallel_slices.h"
#include "util/path_containment.h"
#include "util/room_on_workers.h"
#include "util/text.h"

namespace deploycore {

namespace {

/// The cleanup takes every folder as one (its letters begin with "D"):
/// plain folders, and links to folders, which are removed as links (the
/// listing never walks into them, so nothing they lead to is touched).
bool IsFolderEntry(const FileItem& entry) { return entry.getAttributes().isFolder(); }

/// The path to remove a folder entry by: without the trailing `\` of a plain
/// folder (a link's name has none).
std::string FolderPathOf(const FileItem& entry) {
  std::string path = entry.getFQName();
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

/// What the cleanup finds a listed entry to be.
enum class ListedKind : std::uint8_t {
  outside,         ///< not below the destination folder: never touched
  kept,            ///< a kept file or folder
  folder,          ///< an unkept folder: removed after the files, when empty
  notKept,         ///< a file to delete
  askKeeps,        ///< a file that only KeepList::keeps can judge
  askKeepsFolder,  ///< a folder that only KeepList::keeps can judge
};

/// The folders of one depth a worker takes at a time.
constexpr std::size_t kFoldersAtATime = 16;

/// The deletions that a batch of small folders gathers before the next
/// folder begins a new one.
constexpr std::size_t kDeletionsPerBatch = 64;

/// The listed entries judged at a time.
constexpr std::size_t kEntriesAtATime = 8192;

/// The kind of `entry`; it only reads, so that threads may share the work.
ListedKind KindOf(const FileItem& entry, const FolderBounds& destination, const KeepList& keep,
                  KeepList::Reader& reader, std::string& path) {
  path.clear();
  entry.FQName().appendTo(path);
  // The listing comes from below the folder; nothing else is ever deleted.
  if (!destination.holdsBelow(path)) return ListedKind::outside;
  const bool folder = IsFolderEntry(entry);
  switch (keep.lookUp(entry.RelName(), reader)) {
    case KeepList::Finding::kept:
      return ListedKind::kept;
    case KeepList::Finding::notKept:
      return folder ? ListedKind::folder : ListedKind::notKept;
    case KeepList::Finding::askKeeps:
      break;
  }
  return folder ? ListedKind::askKeepsFolder : ListedKind::askKeeps;
}

}  // namespace

FolderCleanup::FolderCleanup(const PublishContext& context,
                             std::vector<const DeployTarget*> targets, ParallelSlices& slices)
    : _Targets(std::move(targets)),
      _NamesIgnoreCase(context.fileSystem.namesIgnoreCase()),
      _Keep(_keepListOf(context, _Targets, slices)) {}

KeepList FolderCleanup::_keepListOf(const PublishContext& context,
                                    const std::vector<const DeployTarget*>& targets,
                                    ParallelSlices& slices) {
  FileItems planned;
  FileItems protectedOnce;
  std::vector<std::string> unreadFolders;
  std::vector<std::string> missingFiles;
  std::size_t plannedCount = 0;
  for (const DeployTarget* target : targets) {
    plannedCount += target->getWhiteList().getFiles().size();
  }
  ReserveOnWorkers(planned, plannedCount, &slices);
  for (const DeployTarget* target : targets) {
    const FileItems& white = target->getWhiteList().getFiles();
    const FileItems& once = target->getIncludeOnceCollection().getFiles();
    const std::vector<std::string>& unread = target->getUnreadFolders();
    planned.insert(planned.end(), white.begin(), white.end());
    protectedOnce.insert(protectedOnce.end(), once.begin(), once.end());
    unreadFolders.insert(unreadFolders.end(), unread.begin(), unread.end());
    const std::vector<std::string>& missing = target->getMissingBuildResults();
    missingFiles.insert(missingFiles.end(), missing.begin(), missing.end());
  }
  return KeepList(std::move(planned), std::move(protectedOnce),
                  context.fileSystem.namesIgnoreCase(), unreadFolders, missingFiles);
}

const std::unordered_set<std::string>& FolderCleanup::getFoldersToBeFilled() const {
  if (_FoldersToBeFilled) return *_FoldersToBeFilled;
  std::unordered_set<std::string>& filled = _FoldersToBeFilled.emplace();
  std::string name;
  for (const DeployTarget* target : _Targets) {
    for (const FileItemPtr& planned : target->getWhiteList().getFiles()) {
      if (!planned->getMustCopy()) continue;
      name = planned->RelName().str();
      if (_NamesIgnoreCase) name = ToLower(name);
      // Each folder above it, deepest first; the rest is in once one is.
      std::size_t end = name.size();
      while (end > 0) {
        const std::size_t split = name.rfind('\\', end - 1);
        if (split == std::string::npos) break;
        if (!filled.insert(name.substr(0, split + 1)).second) break;
        end = split;
      }
    }
  }
  return filled;
}

void DestinationCleaner::deleteUnkept(const FileItems& listing, const FolderCleanup& cleanup,
                                      bool onlyWhatIsLeft) {
  if (listing.empty()) return;
  FileItems folders;
  if (!_deleteFiles(listing, cleanup.getKeep(), onlyWhatIsLeft, folders)) return;
  _removeFolders(folders, cleanup);
}

/// The deletion of one file, done by a worker and reported in order.
class DestinationCleaner::FileDeletion final : public OrderedWork::Task {
 public:
  FileDeletion(const DestinationCleaner& cleaner, std::string path, bool onlyIfThere)
      : _Cleaner(cleaner), _Path(std::move(path)), _OnlyIfThere(onlyIfThere) {}

  void run() override {
    // Not begun before an interrupt: left for the next run, unreported.
    if (platform::CancelRequested()) return;
    platform::FileSystem& fileSystem = _Cleaner._Context.fileSystem;
    if (_OnlyIfThere && !fileSystem.attributes(_Path).exists()) return;
    _Tried = true;
    if (!fileSystem.deleteFile(_Path)) _Error = fileSystem.lastError();
  }

  void report() override {
    if (_Tried) _Cleaner._reportFileDeletion(_Path, _Error);
  }

 private:
  const DestinationCleaner& _Cleaner;
  std::string _Path;
  bool _OnlyIfThere;
  bool _Tried = false;
  std::uint32_t _Error = 0;
};

WorkerPool* DestinationCleaner::_poolForDeletions() const {
  return _Context.workers > 1 && _Context.fileSystem.concurrentSafe() ? ExecutorOf(_Context).pool()
                                                                      : nullptr;
}

void DestinationCleaner::_reportFileDeletion(const std::string& path, std::uint32_t error) const {
  StdOutPrinter& printer = _Context.printer;
  _Events.tellCleanup(path, false, error);
  if (error == 0) {
    PrintVerboseLine(printer, kMessageDelete, path);
  } else {
    PrintOutLine(printer, kMessageDeleteFailed, error, path, _Context.fileSystem.errorText(error));
  }
}

bool DestinationCleaner::_deleteFiles(const FileItems& listing, const KeepList& keep,
                                      bool onlyWhatIsLeft, FileItems& folders) {
  const FolderBounds destination(_DestinationDir);
  ParallelSlices& slices = ExecutorOf(_Context);
  // What each entry is, found for a stretch of the listing at a time on
  // several threads; the deletions are handed out in listing order, those
  // of one folder to one worker (they would contend for its lock), and
  // reported in that order.
  std::vector<ListedKind> kinds(std::min(listing.size(), kEntriesAtATime));
  keep.indexNames(slices);
  OrderedWork work(_poolForDeletions());
  // Deletions in different folders do not contend: the few of small folders
  // share a batch, as handing out each batch wakes a thread.
  std::string group;
  std::string lastFolder;
  std::size_t inGroup = 0;
  for (std::size_t start = 0; start < listing.size(); start += kinds.size()) {
    const std::size_t count = std::min(kinds.size(), listing.size() - start);
    slices.run(count, [&](std::size_t first, std::size_t end) {
      KeepList::Reader reader;
      std::string entryPath;
      for (std::size_t i = first; i < end; ++i) {
        kinds[i] = KindOf(*listing[start + i], destination, keep, reader, entryPath);
      }
    });
    for (std::size_t i = 0; i < count; ++i) {
      const FileItemPtr& entry = listing[start + i];
      const ListedKind kind = kinds[i];
      if (kind == ListedKind::outside || kind == ListedKind::kept) continue;
      if ((kind == ListedKind::askKeeps || kind == ListedKind::askKeepsFolder) &&
          keep.keeps(entry->RelName())) {
        continue;
      }
      if (kind == ListedKind::folder || kind == ListedKind::askKeepsFolder) {
        folders.push_back(entry);
        continue;
      }
      // An interrupt stops the cleanup between two deletions; those handed
      // out check it again before they begin.
      if (platform::CancelRequested()) return false;
      std::string path;
      entry->FQName().appendTo(path);
      const std::string_view folder = ParentFolderOf(path);
      if (folder != lastFolder) {
        lastFolder.assign(folder);
        if (group.empty() || inGroup >= kDeletionsPerBatch) {
          group = lastFolder;
          inGroup = 0;
        }
      }
      ++inGroup;
      work.add(std::make_unique<FileDeletion>(*this, std::move(path), onlyWhatIsLeft), group, 0);
    }
  }
  work.finish();
  return !platform::CancelRequested();
}

void DestinationCleaner::_removeFolders(FileItems& folders, const FolderCleanup& cleanup) {
  platform::FileSystem& fileSystem = _Context.fileSystem;
  std::stable_sort(folders.begin(), folders.end(), [](const FileItemPtr& a, const FileItemPtr& b) {
    return a->FQName().size() > b->FQName().size();
  });
  // A folder that the copy puts a file into stays: removed, it would be made
  // again at once, and counted as deleted though it is there.
  const std::unordered_set<std::string> none;
  const std::unordered_set<std::string>& filled =
      folders.empty() ? none : cleanup.getFoldersToBeFilled();
  const bool ignoreCase = fileSystem.namesIgnoreCase();
  // The folders to remove, longest name first (the order of the lines),
  // each with its depth below the destination folder.
  struct Removal {
    std::string name;  ///< as the lines give it
    std::string path;
    std::size_t depth = 0;
    bool removed = false;
  };
  std::vector<Removal> removals;
  for (const FileItemPtr& folder : folders) {
    if (!filled.empty()) {
      const std::string name = folder->RelName().str();
      if (filled.count(ignoreCase ? ToLower(name) : name) != 0) continue;
    }
    Removal& removal = removals.emplace_back();
    removal.name = folder->getFQName();
    removal.path = FolderPathOf(*folder);
    removal.depth =
        static_cast<std::size_t>(std::count(removal.path.begin(), removal.path.end(), '\\'));
  }
  // The folders of one depth hold none of each other: they go together, on
  // the workers, once the deeper ones (which they may hold) are gone.
  std::vector<std::size_t> byDepth(removals.size());
  for (std::size_t i = 0; i < byDepth.size(); ++i) byDepth[i] = i;
  std::stable_sort(byDepth.begin(), byDepth.end(), [&](std::size_t a, std::size_t b) {
    return removals[a].depth > removals[b].depth;
  });
  const bool concurrent = _poolForDeletions() != nullptr;
  ParallelSlices& slices = ExecutorOf(_Context);
  const auto remove = [&](std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) {
      // An interrupt stops the cleanup between two removals.
      if (platform::CancelRequested()) return;
      Removal& removal = removals[byDepth[i]];
      // A folder that still holds something stays, without a message.
      removal.removed = fileSystem.removeDirectory(removal.path);
    }
  };
  for (std::size_t first = 0; first < byDepth.size();) {
    std::size_t end = first + 1;
    while (end < byDepth.size() && removals[byDepth[end]].depth == removals[byDepth[first]].depth) {
      ++end;
    }
    if (concurrent && end - first > 1) {
      slices.run(
          end - first, [&](std::size_t from, std::size_t to) { remove(first + from, first + to); },
          kFoldersAtATime);
    } else {
      remove(first, end);
    }
    first = end;
  }
  for (const Removal& removal : removals) {
    if (!removal.removed) continue;
    _Events.tellCleanup(removal.name, true, 0);
    PrintVerboseLine(_Context.printer, kMessageDelete, removal.name);
  }
}

}  // namespace deploycore
