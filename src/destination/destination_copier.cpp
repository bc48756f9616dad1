// The copy phase of a platform destination: every planned file that must be
// copied lands at its relative place below the destination folder.

#include "destination/destination_copier.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "destination/copy_decision.h"
#include "destination/destination_events.h"
#include "destination/folders_ahead.h"
#include "destination/places_ahead.h"
#include "destination/places_in_flight.h"
#include "files/file_list.h"
#include "files/parted_name.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/cancellation.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/xml/xml_node.h"
#include "target/deploy_target.h"
#include "util/file_helpers.h"
#include "util/ordered_work.h"
#include "util/parallel_slices.h"
#include "util/path_containment.h"

namespace deploycore {

namespace {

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

WorkerPool* DestinationCopier::startCopies(
    const std::vector<std::unique_ptr<DeployTarget>>& targets) {
  _KnownFolders.clear();
  // One copy or none needs no threads: a deploy file of thousands of small
  // platforms would hand each its copy through the pool.
  std::size_t copies = 0;
  for (const auto& target : targets) {
    for (const FileItemPtr& entry : target->getWhiteList().getFiles()) {
      if (entry->getMustCopy() && ++copies > 1) break;
    }
    if (copies > 1) break;
  }
  const bool concurrent =
      _Context.workers > 1 && _Context.fileSystem.concurrentSafe() && copies > 1;
  return concurrent ? ExecutorOf(_Context).pool() : nullptr;
}

/// The copy loop over one target's planned files. The places of the files
/// ahead are worked out together on several threads and, with workers, the
/// folders they need are made ahead as well: one by one, here, they would
/// hold up the copies.
class DestinationCopier::TargetCopy {
 public:
  TargetCopy(DestinationCopier& copier, DeployTarget& target, OrderedWork& work)
      : _Copier(copier),
        _Target(target),
        _Work(work),
        _WhiteList(target.getWhiteList()),
        _Destination(copier._DestinationDir),
        // A host that drops them unseen is spared a line for every file up to date.
        _UpToDateLines(copier._Context.printer.takesVerbose() &&
                       (copier._Context.observer == nullptr ||
                        copier._Context.observer->takesVerboseLinesOf(kMessageUpToDate))),
        _Ahead(std::min<std::size_t>(_WhiteList.len(), kPlacesAhead)),
        _Undo(_FoldersAhead, copier._Context.fileSystem) {}

  /// False when a folder could not be made or an interrupt came.
  bool run() {
    for (int position = 1; position <= _WhiteList.len(); ++position) {
      // Between files: an interrupt ends the run with every finished copy in place.
      if (platform::CancelRequested()) return false;
      const auto index = static_cast<std::size_t>(position - 1);
      if (index == 0 || index == _AheadStart + _Ahead.size()) _lookAhead(index);
      FileItem& entry = *_WhiteList.get(position);
      if (_Target.isHeldBack(entry)) continue;  // reported when it was held back
      if (!_handle(entry, _Ahead[index - _AheadStart])) return false;
    }
    return true;
  }

 private:
  /// Works out the places of the files from `index` on, and makes their folders.
  void _lookAhead(std::size_t index) {
    _AheadStart = index;
    FindPlacesAhead(ExecutorOf(_Copier._Context), _WhiteList, _AheadStart, _Copier._DestinationDir,
                    _Destination, _UpToDateLines, _Copier._Context.observer != nullptr, _Ahead);
    if (!_Work.concurrent()) return;
    _FoldersAhead.undoUnreached(_Copier._Context.fileSystem);
    _makeFoldersAhead();
  }

  /// Probes and makes, on several threads, the folders that the copies among
  /// the files ahead need. A folder at the place of one of these copies, or
  /// of one in flight, is left to the copy loop, which orders it against
  /// that copy.
  void _makeFoldersAhead() {
    const std::size_t count =
        std::min(_Ahead.size(), static_cast<std::size_t>(_WhiteList.len()) - _AheadStart);
    std::vector<std::string> needed;
    std::unordered_set<std::size_t> places;
    std::string_view last;
    for (std::size_t i = 0; i < count; ++i) {
      const FileItem& entry = *_WhiteList.get(static_cast<int>(_AheadStart + i + 1));
      const PlaceAhead& found = _Ahead[i];
      if (!found.writable || !found.mustCopy || _Target.isHeldBack(entry)) continue;
      places.insert(FoldedNameHash(found.place));
      const std::string_view folder = ParentFolderOf(found.place);
      if (folder.empty() || folder == last) continue;
      needed.emplace_back(folder);
      last = folder;
    }
    _FoldersAhead.prepare(_Copier._Context.fileSystem, ExecutorOf(_Copier._Context), needed,
                          _Copier._KnownFolders, _Destination, [&](const std::string& folder) {
                            return places.count(FoldedNameHash(folder)) > 0 ||
                                   _InFlight.touches(folder);
                          });
  }

  /// Reports, or copies, one planned file; false when the target stops.
  bool _handle(FileItem& entry, PlaceAhead& found) {
    if (!found.writable) {
      // Held back by the plan phase already; this guards a copy without one.
      // The reports run after this loop has gone: they hold on to what outlives it.
      _Work.add(
          [&events = _Copier._Events, &target = _Target, &entry, place = std::move(found.place)] {
            events.reportUnwritable(target, entry, place);
          });
      _Target.holdBack(entry);
      return true;
    }
    if (!found.mustCopy) {
      // Told at once unless copies before it are still running: the texts
      // made ahead then stay where they are, for the next files ahead.
      if (_Work.caughtUp()) {
        _Copier._reportUpToDate(_Target, entry, found, _UpToDateLines);
      } else {
        _Work.add(
            [&copier = _Copier, &target = _Target, &entry, lines = _UpToDateLines,
             found = std::move(found)] { copier._reportUpToDate(target, entry, found, lines); });
      }
      return true;
    }
    return _copy(entry, std::move(found.place));
  }

  bool _copy(const FileItem& entry, std::string place) {
    const std::string_view folder = ParentFolderOf(place);
    const bool inKnownFolder = !folder.empty() && folder == _LastFolder;
    _waitForCopiesInTheWay(place, inKnownFolder);
    // Folders are made here, or what was made ahead is told here, in order;
    // only the copy itself runs in a worker.
    std::uint32_t folderError = 0;
    if (!inKnownFolder &&
        !_Copier._ensureAllFoldersOfPath(place, _Destination, _FoldersAhead, folderError, _Work)) {
      _Work.add([&events = _Copier._Events, &target = _Target, &entry, place = std::move(place),
                 folderError] {
        events.tellCopy(target, entry, FileAction::Failed, ActionReason::FolderNotMade, place, 0,
                        folderError, {kMessageCreateDirectoryFailed});
      });
      // A folder whose path the system finds too long fails only the files
      // below it; the rest of the target goes on.
      return folderError == platform::PathTooLongError();
    }
    if (!inKnownFolder) _LastFolder.assign(folder);
    if (_Work.concurrent()) _InFlight.add(place);
    _Copier._copyLater(_Work, _Target, entry, std::move(place), _LastFolder);
    return true;
  }

  /// A copy still running to `place`, or to a folder on its way, comes
  /// first, as it would on one thread.
  void _waitForCopiesInTheWay(const std::string& place, bool inKnownFolder) {
    if (!_Work.concurrent()) return;
    if (_InFlight.full() || _InFlight.touches(place) ||
        (!inKnownFolder && _InFlight.touchesOnTheWay(place, _Copier._KnownFolders, _Destination))) {
      _Work.finish();
      _InFlight.clear();
    }
  }

  DestinationCopier& _Copier;
  DeployTarget& _Target;
  OrderedWork& _Work;
  const FileList& _WhiteList;
  const FolderBounds _Destination;
  const bool _UpToDateLines;
  PlacesInFlight _InFlight;
  /// The folder of the last copy, which exists by then: the files of one
  /// folder come one after another, and only the first of them probes its way.
  std::string _LastFolder;
  std::vector<PlaceAhead> _Ahead;
  std::size_t _AheadStart = 0;
  FoldersAhead _FoldersAhead;
  const UnreachedFoldersUndo _Undo;
};

bool DestinationCopier::copyDeployTarget(DeployTarget& target, OrderedWork& work) {
  if (target.getWhiteList().len() == 0) {
    PrintVerboseLine(_Context.printer, kMessageNothingToPublish);
    return true;
  }
  return TargetCopy(*this, target, work).run();
}

class DestinationCopier::CopyTask final : public OrderedWork::Task {
 public:
  CopyTask(const DestinationCopier& copier, const DeployTarget& target, const FileItem& entry,
           std::string place)
      : _Copier(copier), _Target(target), _Entry(entry), _Place(std::move(place)) {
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
    platform::FileSystem& fileSystem = _Copier._Context.fileSystem;
    if (!_Merged) {
      _Outcome = CopyFileReplacing(fileSystem, _Entry.getFileOnDrive(), _Place);
      // What the copy wrote: a link to a file is listed without a size. A
      // copy that writes nothing (the dry run) counts what it would copy.
      _Bytes = _Outcome.bytes != 0 ? _Outcome.bytes : _Entry.Size.value_or(0);
    } else {
      WriteWholeFile(fileSystem, _Place, *_Merged, _Outcome.error, _Entry.getConfigTimeOf());
      _Bytes = _Merged->size();
    }
  }

  bool prefetch() override {
    return !_Merged && _Copier._Context.fileSystem.readAhead(_Entry.getFileOnDrive());
  }

  void report() override {
    if (_NotBegun) return;
    _Copier._reportCopy(_Target, _Entry, _Place, _Outcome, _Bytes, _Merged.has_value());
  }

 private:
  const DestinationCopier& _Copier;
  const DeployTarget& _Target;
  const FileItem& _Entry;
  std::string _Place;
  std::optional<std::string> _Merged;  ///< the merged configuration to write, if any
  CopyOutcome _Outcome;
  std::uint64_t _Bytes = 0;
  bool _NotBegun = false;
};

void DestinationCopier::_copyLater(OrderedWork& work, const DeployTarget& target,
                                   const FileItem& entry, std::string place,
                                   std::string_view folder) {
  // The copies into one folder go to one worker.
  work.add(std::make_unique<CopyTask>(*this, target, entry, std::move(place)), folder,
           entry.Size.value_or(0));
}

void DestinationCopier::_reportUpToDate(const DeployTarget& target, const FileItem& entry,
                                        const PlaceAhead& found, bool lines) const {
  if (!found.folder) _Events.tellUpToDate(target, found.place, found.upToDateSource);
  if (!lines) return;
  StdOutPrinter& printer = _Context.printer;
  if (found.upToDateLine.empty()) {
    PrintVerboseLine(printer, kMessageUpToDate, found.place, entry.RelName().str());
  } else if (printer.takesVerbose()) {
    printer.send(platform::HostPrinter::Level::verbose, found.upToDateLine);
  }
}

void DestinationCopier::_reportCopy(const DeployTarget& target, const FileItem& entry,
                                    const std::string& place, const CopyOutcome& outcome,
                                    std::uint64_t bytes, bool merged) const {
  StdOutPrinter& printer = _Context.printer;
  const std::uint32_t error = outcome.error;
  const int line = outcome.sourceChanged ? kMessageSourceChanged
                   : error == 0          ? kMessageCopy
                                         : kMessageCopyFailed;
  if (_Context.observer) {
    const bool written = outcome.copied();
    const ActionReason reason = written                 ? _Decision.reasonOf(entry)
                                : outcome.sourceChanged ? ActionReason::SourceChangedWhileCopied
                                : error == platform::CancelledError() && platform::CancelRequested()
                                    ? ActionReason::Interrupted
                                    : ActionReason::Error;
    const FileAction action = !written ? FileAction::Failed
                              : merged ? FileAction::Merged
                                       : FileAction::Copied;
    _Events.tellCopy(target, entry, action, reason, place, written ? bytes : 0, error,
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

std::vector<std::string> DestinationCopier::_missingFoldersAbove(const std::string& filePath,
                                                                 const FolderBounds& destination,
                                                                 FoldersAhead& foldersAhead) {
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
  return missing;
}

bool DestinationCopier::_ensureAllFoldersOfPath(const std::string& filePath,
                                                const FolderBounds& destination,
                                                FoldersAhead& foldersAhead, std::uint32_t& error,
                                                OrderedWork& work) {
  const std::vector<std::string> missing =
      _missingFoldersAbove(filePath, destination, foldersAhead);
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
