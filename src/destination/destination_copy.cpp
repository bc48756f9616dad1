// The copy phase of a platform destination: every planned file that must be
// copied lands at its relative place below the destination folder.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "destination/platform_destination.h"
#include "files/parted_name.h"
#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/cancellation.h"
#include "platform/file_system.h"
#include "platform/xml/xml_node.h"
#include "target/deploy_target.h"
#include "target/destination_place.h"
#include "util/file_helpers.h"
#include "util/ordered_work.h"
#include "util/path_containment.h"
#include "util/path_operations.h"
#include "util/text.h"

namespace deploycore {

namespace {

/// The folder that holds `path`, without its trailing `\`; "" when there is
/// no shorter one (a root, or a path without a separator). The folder part
/// ends at the last `\`: the shell's file-name search also stops at a `:`,
/// which on POSIX may stand inside a name (12:00.log) and would make a folder
/// "12" on the way. For the paths Windows can name, both agree.
std::string_view ParentFolderOf(std::string_view path) {
  const std::size_t last = path.rfind('\\');
  if (last == std::string_view::npos || last + 1 >= path.size()) return {};
  return path.substr(0, last);
}

std::string ParentFolder(const std::string& path) { return std::string(ParentFolderOf(path)); }

/// The places of the copies handed to workers and not yet waited for. A copy
/// to one of them, or a folder to be probed or made there, must wait for
/// them: on one thread it would come after them. Places are kept as hashes
/// folded for letter case: two places that share one only wait needlessly.
class PlacesInFlight {
 public:
  /// Beyond this many the copies are waited for and the set starts again, so
  /// that it stays small on a tree of millions of files.
  static constexpr std::size_t kMostPlaces = std::size_t{1} << 16;

  PlacesInFlight() { _Places.reserve(kMostPlaces); }

  void add(std::string_view place) { _Places.insert(FoldedNameHash(place)); }
  void clear() { _Places.clear(); }
  bool full() const { return _Places.size() >= kMostPlaces; }

  /// True when `place` is the place of a copy in flight.
  bool touches(std::string_view place) const {
    return !_Places.empty() && _Places.count(FoldedNameHash(place)) > 0;
  }

  /// True when a folder above `place`, up to the first known one, is the
  /// place of a copy in flight.
  bool touchesOnTheWay(const std::string& place,
                       const std::unordered_set<std::string>& knownFolders,
                       const std::string& destinationDir) const {
    if (_Places.empty()) return false;
    for (std::string folder = ParentFolder(place);
         !folder.empty() && LiesStrictlyBelow(folder, destinationDir) &&
         knownFolders.count(folder) == 0;
         folder = ParentFolder(folder)) {
      if (_Places.count(FoldedNameHash(folder)) > 0) return true;
    }
    return false;
  }

 private:
  std::unordered_set<std::size_t> _Places;
};

}  // namespace

PlatformDestination& PlatformDestination::copyFiles() {
  _KnownFolders.clear();
  const bool concurrent = _Context.workers > 1 && _Context.fileSystem.concurrentSafe();
  OrderedWork work(concurrent ? _Context.workers : 1);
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
  observer->fileHandled({.action = action,
                         .reason = reason,
                         .destinationDir = getBaseDir(),
                         .target = target.name(),
                         .path = place,
                         .source = entry.getFileOnDrive(),
                         .bytes = bytes,
                         .errorCode = error,
                         .errorText = errorText,
                         .messages = std::move(messages)});
}

bool PlatformDestination::_copyDeployTarget(DeployTarget& target, OrderedWork& work) {
  StdOutPrinter& printer = _Context.printer;
  const FileList& whiteList = target.getWhiteList();
  if (whiteList.len() == 0) {
    PrintVerboseLine(printer, kMessageNothingToPublish);
    return true;
  }
  const std::string& destinationDir = getBaseDir();
  PlacesInFlight inFlight;
  // The folder of the last copy, which exists by then: the files of one
  // folder come one after another, and only the first of them probes its way.
  std::string lastFolder;
  for (int position = 1; position <= whiteList.len(); ++position) {
    // Between files: an interrupt ends the run with every finished copy in place.
    if (platform::CancelRequested()) return false;
    FileItem& entry = *whiteList.get(position);
    if (target.isHeldBack(entry)) continue;  // reported when it was held back
    std::string place = DestinationPlaceOf(destinationDir, entry.RelName());
    if (!LiesStrictlyBelow(place, destinationDir)) {
      // Held back by the plan phase already; this guards a copy without one.
      work.add([this, &target, &entry, place] { _reportUnwritable(target, entry, place); });
      target.holdBack(entry);
      continue;
    }
    if (!entry.getMustCopy()) {
      work.add([this, &printer, &target, &entry, place] {
        if (entry.Attr() != "D") {
          _tellCopy(target, entry, FileAction::UpToDate, ActionReason::Current, place, 0, 0,
                    {kMessageUpToDate});
        }
        PrintVerboseLine(printer, kMessageUpToDate, place, entry.RelName().str());
      });
      continue;
    }
    const std::string_view folder = ParentFolderOf(place);
    const bool inKnownFolder = !folder.empty() && folder == lastFolder;
    // A copy still running to this place, or to a folder on its way, comes
    // first, as it would on one thread.
    if (work.concurrent() &&
        (inFlight.full() || inFlight.touches(place) ||
         (!inKnownFolder && inFlight.touchesOnTheWay(place, _KnownFolders, destinationDir)))) {
      work.finish();
      inFlight.clear();
    }
    // Folders are made here, in order; only the copy itself runs in a worker.
    std::uint32_t folderError = 0;
    if (!inKnownFolder && !_ensureAllFoldersOfPath(place, folderError, work)) {
      work.add([this, &target, &entry, place, folderError] {
        _tellCopy(target, entry, FileAction::Failed, ActionReason::FolderNotMade, place, 0,
                  folderError, {kMessageCreateDirectoryFailed});
      });
      return false;
    }
    if (!inKnownFolder) lastFolder.assign(folder);
    if (work.concurrent()) inFlight.add(place);
    _copyLater(work, target, entry, std::move(place), lastFolder);
  }
  return true;
}

void PlatformDestination::_copyLater(OrderedWork& work, const DeployTarget& target,
                                     const FileItem& entry, std::string place,
                                     std::string_view folder) {
  struct Copy {
    CopyOutcome outcome;
    std::uint64_t bytes = 0;
  };
  auto copy = std::make_shared<Copy>();
  platform::FileSystem& fileSystem = _Context.fileSystem;
  const bool merged = entry.getConfigData() != nullptr;
  std::function<void()> run;
  if (!merged) {
    run = [&fileSystem, &entry, place, copy] {
      copy->outcome = CopyFileReplacing(fileSystem, entry.getFileOnDrive(), place);
      copy->bytes = entry.Size.value_or(0);
    };
  } else {
    run = [&fileSystem, text = entry.getConfigData()->toXml(), &entry, place, copy] {
      WriteWholeFile(fileSystem, place, text, copy->outcome.error, entry.getConfigTimeOf());
      copy->bytes = text.size();
    };
  }
  // The copies into one folder go to one worker.
  work.add(
      std::move(run),
      [this, &target, &entry, place = std::move(place), copy, merged] {
        _reportCopy(target, entry, place, copy->outcome, copy->bytes, merged);
      },
      folder, entry.Size.value_or(0));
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

bool PlatformDestination::_ensureAllFoldersOfPath(const std::string& filePath, std::uint32_t& error,
                                                  OrderedWork& work) {
  const std::string& destinationDir = getBaseDir();
  std::vector<std::string> missing;
  // Upwards until an existing folder; the destination folder exists, and
  // nothing at or above it is ever created here.
  for (std::string folder = ParentFolder(filePath); !folder.empty();
       folder = ParentFolder(folder)) {
    if (!LiesStrictlyBelow(folder, destinationDir)) break;
    if (_KnownFolders.count(folder) > 0) break;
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
    if (fileSystem.createDirectory(*folder)) {
      work.add(
          [&printer, made = *folder] { PrintDebugLine(printer, kMessageCreateDirectory, made); });
      _KnownFolders.insert(*folder);
    } else {
      const std::uint32_t code = fileSystem.lastError();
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
