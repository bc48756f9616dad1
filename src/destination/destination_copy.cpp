// The copy phase of a platform destination: every planned file that must be
// copied lands at its relative place below the destination folder.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "destination/folders_ahead.h"
#include "destination/platform_destination.h"
#include "files/file_list.h"
#include "files/parted_name.h"
#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/cancellation.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/xml/xml_node.h"
#include "target/action_observer.h"
#include "target/deploy_target.h"
#include "target/destination_place.h"
#include "util/file_helpers.h"
#include "util/ordered_work.h"
#include "util/parallel_slices.h"
#include "util/path_containment.h"
#include "util/path_operations.h"
#include "util/text.h"

namespace deploycore {

namespace {

/// The places of the copies handed to workers and not yet waited for. A copy
/// to one of them, or a folder to be probed or made there, must wait for
/// them: on one thread it would come after them. Places are kept as hashes
/// folded for letter case: two places that share one only wait needlessly.
/// An open-addressed table that is never more than half full, emptied by
/// forgetting only the slots it filled.
class PlacesInFlight {
 public:
  /// Beyond this many the copies are waited for and the set starts again, so
  /// that it stays small on a tree of millions of files.
  static constexpr int kSlotBits = 17;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  static constexpr std::size_t kMostPlaces = kSlots / 2;

  void add(std::string_view place) {
    // The table is made with the first copy in flight: most targets of a
    // deploy file of many platforms copy one file or none, on one thread.
    if (_Slots.empty()) {
      _Slots.assign(kSlots, kEmpty);
      _Filled.reserve(kMostPlaces);
    }
    const std::uint64_t hash = _hashOf(place);
    std::size_t slot = _firstSlot(hash);
    for (; _Slots[slot] != kEmpty; slot = _nextSlot(slot)) {
      if (_Slots[slot] == hash) return;
    }
    _Slots[slot] = hash;
    _Filled.push_back(slot);
  }
  void clear() {
    for (const std::size_t slot : _Filled) _Slots[slot] = kEmpty;
    _Filled.clear();
  }
  bool full() const { return _Filled.size() >= kMostPlaces; }

  /// True when `place` is the place of a copy in flight.
  bool touches(std::string_view place) const { return !_Filled.empty() && _holds(place); }

  /// True when a folder above `place`, up to the first known one, is the
  /// place of a copy in flight.
  bool touchesOnTheWay(const std::string& place,
                       const std::unordered_set<std::string>& knownFolders,
                       const FolderBounds& destination) const {
    if (_Filled.empty()) return false;
    for (std::string folder = ParentFolder(place);
         !folder.empty() && destination.holdsBelow(folder) && knownFolders.count(folder) == 0;
         folder = ParentFolder(folder)) {
      if (_holds(folder)) return true;
    }
    return false;
  }

 private:
  static constexpr std::uint64_t kEmpty = 0;

  static std::uint64_t _hashOf(std::string_view place) {
    const std::uint64_t hash = FoldedNameHash(place);
    return hash == kEmpty ? 1 : hash;
  }
  static std::size_t _firstSlot(std::uint64_t hash) {
    // Fibonacci hashing spreads the high bits of a weak hash over the table.
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  }
  static std::size_t _nextSlot(std::size_t slot) { return (slot + 1) & (kSlots - 1); }
  bool _holds(std::string_view place) const {
    const std::uint64_t hash = _hashOf(place);
    for (std::size_t slot = _firstSlot(hash); _Slots[slot] != kEmpty; slot = _nextSlot(slot)) {
      if (_Slots[slot] == hash) return true;
    }
    return false;
  }

  std::vector<std::uint64_t> _Slots;  ///< empty until the first add
  std::vector<std::size_t> _Filled;   ///< the slots in use, in no order
};

}  // namespace

/// The place of a planned file, whether it lies below the destination, and
/// for a file that is up to date the line that says so, when lines of its
/// level are taken: made here, on the threads that work out the places.
struct PlaceAhead {
  std::string place;
  bool writable = false;
  /// The entry's copy decision and kind, read here so that the calling
  /// thread need not reach for the entry of a file that is up to date.
  bool mustCopy = false;
  bool folder = false;
  std::string upToDateLine;
  /// The file whose content is published, for an observer's event of a
  /// file that is up to date.
  std::string upToDateSource;
};

namespace {

/// The planned files whose places are worked out at a time.
constexpr std::size_t kPlacesAhead = 8192;

/// Fills `ahead` with the places of the planned files from index `start`
/// on (as many as there are, at most ahead.size()). It only reads.
void FindPlacesAhead(ParallelSlices& slices, const FileList& whiteList, std::size_t start,
                     const std::string& destinationDir, const FolderBounds& destination,
                     bool linesTaken, bool told, std::vector<PlaceAhead>& ahead) {
  const std::size_t count =
      std::min(ahead.size(), static_cast<std::size_t>(whiteList.len()) - start);
  slices.run(count, [&](std::size_t first, std::size_t end) {
    std::string relName;
    for (std::size_t i = first; i < end; ++i) {
      const FileItem& entry = *whiteList.get(static_cast<int>(start + i + 1));
      PlaceAhead& found = ahead[i];
      relName.clear();
      entry.RelName().appendTo(relName);
      // Into the texts' own buffers: the calling thread reads them in place,
      // and a buffer freed on a thread other than its own is costly.
      found.place.assign(DestinationPlaceOf(destinationDir, relName));
      found.writable = destination.holdsBelow(found.place);
      found.mustCopy = entry.getMustCopy();
      found.folder = entry.Attr() == "D";
      found.upToDateLine.clear();
      found.upToDateSource.clear();
      if (!found.writable || found.mustCopy) continue;
      if (linesTaken) {
        found.upToDateLine.assign(CreateHostMessage(kMessageUpToDate, found.place, relName));
        found.upToDateLine += "\r\n";
      }
      if (told && !found.folder) entry.FileOnDrive().appendTo(found.upToDateSource);
    }
  });
}

/// Probes and makes, on several threads, the folders that the copies among
/// the planned files from index `start` on (their places in `ahead`) need.
/// A folder at the place of one of these copies, or of one in flight, is
/// left to the copy loop, which orders it against that copy.
void MakeFoldersAhead(platform::FileSystem& fileSystem, ParallelSlices& slices,
                      const DeployTarget& target, const FileList& whiteList, std::size_t start,
                      const std::vector<PlaceAhead>& ahead, const PlacesInFlight& inFlight,
                      const std::unordered_set<std::string>& known, const FolderBounds& destination,
                      FoldersAhead& folders) {
  const std::size_t count =
      std::min(ahead.size(), static_cast<std::size_t>(whiteList.len()) - start);
  std::vector<std::string> needed;
  std::unordered_set<std::size_t> places;
  std::string_view last;
  for (std::size_t i = 0; i < count; ++i) {
    const FileItem& entry = *whiteList.get(static_cast<int>(start + i + 1));
    const PlaceAhead& found = ahead[i];
    if (!found.writable || !found.mustCopy || target.isHeldBack(entry)) continue;
    places.insert(FoldedNameHash(found.place));
    const std::string_view folder = ParentFolderOf(found.place);
    if (folder.empty() || folder == last) continue;
    needed.emplace_back(folder);
    last = folder;
  }
  folders.prepare(fileSystem, slices, needed, known, destination, [&](const std::string& folder) {
    return places.count(FoldedNameHash(folder)) > 0 || inFlight.touches(folder);
  });
}

/// Removes the folders made ahead that the copy loop did not reach, however
/// it ends.
class UnreachedFoldersUndo {
 public:
  UnreachedFoldersUndo(FoldersAhead& folders, platform::FileSystem& fileSystem)
      : _Folders(folders), _FileSystem(fileSystem) {}
  ~UnreachedFoldersUndo() { _Folders.undoUnreached(_FileSystem); }
  UnreachedFoldersUndo(const UnreachedFoldersUndo&) = delete;
  UnreachedFoldersUndo& operator=(const UnreachedFoldersUndo&) = delete;

 private:
  FoldersAhead& _Folders;
  platform::FileSystem& _FileSystem;
};

}  // namespace

PlatformDestination& PlatformDestination::copyFiles() {
  _KnownFolders.clear();
  // One copy or none needs no threads: a deploy file of thousands of small
  // platforms would start a pool for each.
  std::size_t copies = 0;
  for (const auto& target : _DeployTargets) {
    for (const FileItemPtr& entry : target->getWhiteList().getFiles()) {
      if (entry->getMustCopy() && ++copies > 1) break;
    }
    if (copies > 1) break;
  }
  const bool concurrent =
      _Context.workers > 1 && _Context.fileSystem.concurrentSafe() && copies > 1;
  OrderedWork work(concurrent ? ExecutorOf(_Context).pool() : nullptr);
  for (const auto& target : _DeployTargets) {
    if (platform::CancelRequested()) break;
    _copyDeployTarget(*target, work);
    // One target's copies end before the next one's start: two targets may
    // plan one place.
    work.finish();
  }
  _KnownFolders.clear();
  return *this;
}

void PlatformDestination::_tellCopy(const DeployTarget& target, const FileItem& entry,
                                    FileAction action, ActionReason reason,
                                    const std::string& place, std::uint64_t bytes,
                                    std::uint32_t error, std::vector<int> messages) const {
  ActionObserver* observer = _Context.observer;
  if (observer == nullptr) return;
  const std::string errorText = error == 0 ? std::string() : _Context.fileSystem.errorText(error);
  _EventSource.clear();
  entry.FileOnDrive().appendTo(_EventSource);
  observer->fileHandled({.action = action,
                         .reason = reason,
                         .destinationDir = getBaseDir(),
                         .target = target.name(),
                         .path = place,
                         .source = _EventSource,
                         .bytes = bytes,
                         .errorCode = error,
                         .errorText = errorText,
                         .messages = std::move(messages)});
}

void PlatformDestination::_reportUpToDate(const DeployTarget& target, const FileItem& entry,
                                          const PlaceAhead& found, bool lines) const {
  if (!found.folder && _Context.observer) {
    _Context.observer->fileHandled({.action = FileAction::UpToDate,
                                    .reason = ActionReason::Current,
                                    .destinationDir = getBaseDir(),
                                    .target = target.name(),
                                    .path = found.place,
                                    .source = found.upToDateSource,
                                    .messages = {kMessageUpToDate}});
  }
  if (!lines) return;
  StdOutPrinter& printer = _Context.printer;
  if (found.upToDateLine.empty()) {
    PrintVerboseLine(printer, kMessageUpToDate, found.place, entry.RelName().str());
  } else if (printer.takesVerbose()) {
    printer.send(platform::HostPrinter::Level::verbose, found.upToDateLine);
  }
}

bool PlatformDestination::_copyDeployTarget(DeployTarget& target, OrderedWork& work) {
  StdOutPrinter& printer = _Context.printer;
  const FileList& whiteList = target.getWhiteList();
  if (whiteList.len() == 0) {
    PrintVerboseLine(printer, kMessageNothingToPublish);
    return true;
  }
  const std::string& destinationDir = getBaseDir();
  const FolderBounds destination(destinationDir);
  PlacesInFlight inFlight;
  // The folder of the last copy, which exists by then: the files of one
  // folder come one after another, and only the first of them probes its way.
  std::string lastFolder;
  // A host that drops them unseen is spared a line for every file up to date.
  const bool upToDateLines =
      printer.takesVerbose() &&
      (_Context.observer == nullptr || _Context.observer->takesVerboseLinesOf(kMessageUpToDate));
  // The places of the files ahead, worked out together on several threads.
  std::vector<PlaceAhead> ahead(std::min<std::size_t>(whiteList.len(), kPlacesAhead));
  ParallelSlices& slices = ExecutorOf(_Context);
  // With workers, the folders are made ahead as well: one by one, here, they
  // would hold up the copies.
  FoldersAhead foldersAhead;
  const UnreachedFoldersUndo undo(foldersAhead, _Context.fileSystem);
  std::size_t aheadStart = 0;
  for (int position = 1; position <= whiteList.len(); ++position) {
    // Between files: an interrupt ends the run with every finished copy in place.
    if (platform::CancelRequested()) return false;
    const auto index = static_cast<std::size_t>(position - 1);
    if (index == aheadStart + ahead.size() || index == 0) {
      aheadStart = index;
      FindPlacesAhead(slices, whiteList, aheadStart, destinationDir, destination, upToDateLines,
                      _Context.observer != nullptr, ahead);
      if (work.concurrent()) {
        foldersAhead.undoUnreached(_Context.fileSystem);
        MakeFoldersAhead(_Context.fileSystem, slices, target, whiteList, aheadStart, ahead,
                         inFlight, _KnownFolders, destination, foldersAhead);
      }
    }
    FileItem& entry = *whiteList.get(position);
    if (target.isHeldBack(entry)) continue;  // reported when it was held back
    PlaceAhead& found = ahead[index - aheadStart];
    if (!found.writable) {
      // Held back by the plan phase already; this guards a copy without one.
      work.add([this, &target, &entry, place = std::move(found.place)] {
        _reportUnwritable(target, entry, place);
      });
      target.holdBack(entry);
      continue;
    }
    if (!found.mustCopy) {
      // Told at once unless copies before it are still running: the texts
      // made ahead then stay where they are, for the next files ahead.
      if (work.caughtUp()) {
        _reportUpToDate(target, entry, found, upToDateLines);
      } else {
        work.add([this, &target, &entry, upToDateLines, found = std::move(found)] {
          _reportUpToDate(target, entry, found, upToDateLines);
        });
      }
      continue;
    }
    std::string place = std::move(found.place);
    const std::string_view folder = ParentFolderOf(place);
    const bool inKnownFolder = !folder.empty() && folder == lastFolder;
    // A copy still running to this place, or to a folder on its way, comes
    // first, as it would on one thread.
    if (work.concurrent() &&
        (inFlight.full() || inFlight.touches(place) ||
         (!inKnownFolder && inFlight.touchesOnTheWay(place, _KnownFolders, destination)))) {
      work.finish();
      inFlight.clear();
    }
    // Folders are made here, or what was made ahead is told here, in order;
    // only the copy itself runs in a worker.
    std::uint32_t folderError = 0;
    if (!inKnownFolder &&
        !_ensureAllFoldersOfPath(place, destination, foldersAhead, folderError, work)) {
      work.add([this, &target, &entry, place = std::move(place), folderError] {
        _tellCopy(target, entry, FileAction::Failed, ActionReason::FolderNotMade, place, 0,
                  folderError, {kMessageCreateDirectoryFailed});
      });
      // A folder whose path the system finds too long fails only the files
      // below it; the rest of the target goes on.
      if (folderError == platform::PathTooLongError()) continue;
      return false;
    }
    if (!inKnownFolder) lastFolder.assign(folder);
    if (work.concurrent()) inFlight.add(place);
    _copyLater(work, target, entry, std::move(place), lastFolder);
  }
  return true;
}

class PlatformDestination::CopyTask final : public OrderedWork::Task {
 public:
  CopyTask(PlatformDestination& destination, const DeployTarget& target, const FileItem& entry,
           std::string place)
      : _Destination(destination), _Target(target), _Entry(entry), _Place(std::move(place)) {
    // The merged document is made here, on the calling thread, as every other
    // reading of the configuration is.
    if (const auto& config = entry.getConfigData()) _Merged = config->toXml();
  }

  void run() override {
    // Not begun before an interrupt: left to the next run, as the files the
    // loop never reached are, so it reports nothing.
    if (platform::CancelRequested()) {
      _NotBegun = true;
      return;
    }
    platform::FileSystem& fileSystem = _Destination._Context.fileSystem;
    if (!_Merged) {
      _Outcome = CopyFileReplacing(fileSystem, _Entry.getFileOnDrive(), _Place);
      _Bytes = _Entry.Size.value_or(0);
    } else {
      WriteWholeFile(fileSystem, _Place, *_Merged, _Outcome.error, _Entry.getConfigTimeOf());
      _Bytes = _Merged->size();
    }
  }

  bool prefetch() override {
    return !_Merged && _Destination._Context.fileSystem.readAhead(_Entry.getFileOnDrive());
  }

  void report() override {
    if (_NotBegun) return;
    _Destination._reportCopy(_Target, _Entry, _Place, _Outcome, _Bytes, _Merged.has_value());
  }

 private:
  PlatformDestination& _Destination;
  const DeployTarget& _Target;
  const FileItem& _Entry;
  std::string _Place;
  std::optional<std::string> _Merged;  ///< the merged configuration to write, if any
  CopyOutcome _Outcome;
  std::uint64_t _Bytes = 0;
  bool _NotBegun = false;
};

void PlatformDestination::_copyLater(OrderedWork& work, const DeployTarget& target,
                                     const FileItem& entry, std::string place,
                                     std::string_view folder) {
  // The copies into one folder go to one worker.
  work.add(std::make_unique<CopyTask>(*this, target, entry, std::move(place)), folder,
           entry.Size.value_or(0));
}

void PlatformDestination::_reportCopy(const DeployTarget& target, const FileItem& entry,
                                      const std::string& place, const CopyOutcome& outcome,
                                      std::uint64_t bytes, bool merged) {
  StdOutPrinter& printer = _Context.printer;
  const std::uint32_t error = outcome.error;
  const int line = outcome.sourceChanged ? kMessageSourceChanged
                   : error == 0          ? kMessageCopy
                                         : kMessageCopyFailed;
  if (_Context.observer) {
    const bool written = outcome.copied();
    const ActionReason reason = written                 ? _copyReason(entry)
                                : outcome.sourceChanged ? ActionReason::SourceChangedWhileCopied
                                : error == platform::CancelledError() && platform::CancelRequested()
                                    ? ActionReason::Interrupted
                                    : ActionReason::Error;
    const FileAction action = !written ? FileAction::Failed
                              : merged ? FileAction::Merged
                                       : FileAction::Copied;
    _tellCopy(target, entry, action, reason, place, written ? bytes : 0, error,
              merged ? std::vector<int>{kMessageTransform, line} : std::vector<int>{line});
  }
  if (outcome.sourceChanged) {
    // Not in place, so the next run copies it again.
    PrintOutLine(printer, kMessageSourceChanged, entry.getFileOnDrive(), place);
  } else if (error == 0) {
    PrintVerboseLine(printer, kMessageCopy, place, entry.RelName().str());
  } else {
    const std::string text = _Context.fileSystem.errorText(error);
    PrintOutLine(printer, kMessageCopyFailed, error, entry.RelName().str(), place, text);
  }
}

bool PlatformDestination::_ensureAllFoldersOfPath(const std::string& filePath,
                                                  const FolderBounds& destination,
                                                  FoldersAhead& foldersAhead, std::uint32_t& error,
                                                  OrderedWork& work) {
  std::vector<std::string> missing;
  // Upwards until an existing folder; the destination folder exists, and
  // nothing at or above it is ever created here.
  for (std::string folder = ParentFolder(filePath); !folder.empty();
       folder = ParentFolder(folder)) {
    if (!destination.holdsBelow(folder)) break;
    if (_KnownFolders.count(folder) > 0) break;
    // Probed (and made) ahead: what was found then is what a probe finds now.
    if (const FoldersAhead::Found* found = foldersAhead.find(folder)) {
      if (found->existed) {
        _KnownFolders.insert(folder);
        break;
      }
      missing.push_back(folder);
      continue;
    }
    // A link (or junction) on the way would lead the copy out of the
    // destination folder; taken as missing, its creation fails and is
    // reported instead.
    if (IsFolderAt(_Context.fileSystem, folder)) {
      _KnownFolders.insert(folder);
      break;
    }
    missing.push_back(folder);
  }
  bool result = true;
  platform::FileSystem& fileSystem = _Context.fileSystem;
  StdOutPrinter& printer = _Context.printer;
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    FoldersAhead::Found* ahead = foldersAhead.find(*folder);
    if (ahead) ahead->reached = true;
    const std::uint32_t madeError = ahead ? ahead->error : MakeFolder(fileSystem, *folder);
    if (madeError == 0) {
      work.add(
          [&printer, made = *folder] { PrintDebugLine(printer, kMessageCreateDirectory, made); });
      _KnownFolders.insert(*folder);
    } else {
      const std::uint32_t code = madeError;
      work.add([&printer, &fileSystem, code, failed = *folder] {
        PrintOutLine(printer, kMessageCreateDirectoryFailed, code, failed,
                     fileSystem.errorText(code));
      });
      if (result) error = code;
      result = false;
    }
  }
  return result;
}

}  // namespace deploycore
