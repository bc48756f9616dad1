// The plan of a target: its white list (what it deploys, in order) and its
// black list (what it keeps out).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/file_system.h"
#include "target/deploy_target.h"
#include "target/destination_place.h"
#include "util/parallel_slices.h"
#include "util/path_containment.h"

namespace deploycore {

namespace {

// The names are put together only for a line the printer takes.

void PrintExcluded(StdOutPrinter& printer, const FileItem& entry, bool verbose) {
  if (verbose) {
    if (printer.takesVerbose()) PrintVerboseLine(printer, kMessageExclude, entry.getFQName());
  } else if (printer.takesDebug()) {
    PrintDebugLine(printer, kMessageExclude, entry.getFQName());
  }
}

void PrintIncluded(StdOutPrinter& printer, const FileItem& entry) {
  if (printer.takesDebug()) PrintDebugLine(printer, kMessageInclude, entry.getFQName());
}

/// Puts `entry` on the white list, which holds one file per name ignoring
/// letter case, as on Windows. Where the file system keeps letter case apart,
/// a second file whose name differs only in case (A.txt beside a.txt) would
/// be left out without a word: it is reported instead.
void AddToWhiteList(const PublishContext& context, std::string_view destinationDir,
                    std::string_view target, FileList& whiteList, const FileItemPtr& entry,
                    std::uint32_t fqHash) {
  StdOutPrinter& printer = context.printer;
  const int present = whiteList.addUnlessPresent(entry, fqHash);
  if (present != 0 && !context.fileSystem.namesIgnoreCase()) {
    const FileItemPtr& planned = whiteList.get(present);
    if (planned->getFQName() != entry->getFQName()) {
      if (ActionObserver* observer = context.observer) {
        observer->fileHandled({.action = FileAction::Failed,
                               .reason = ActionReason::NameDiffersInCase,
                               .destinationDir = destinationDir,
                               .target = target,
                               .path = entry->getFQName(),
                               .source = entry->getFQName(),
                               .messages = {kMessageNameDiffersInCase}});
      }
      PrintOutLine(printer, kMessageNameDiffersInCase, entry->getFQName(), planned->getFQName());
      return;
    }
  }
  PrintIncluded(printer, *entry);
}

}  // namespace

DeployTarget& DeployTarget::plan() {
  _WhiteList = FileList();
  _HeldBack.clear();
  _BlackList = FileList(_ExcludeCollector.getFiles());
  for (const FileItemPtr& entry : _BlackList.getFiles()) {
    if (ActionObserver* observer = _Context.observer) {
      observer->fileHandled({.action = FileAction::Excluded,
                             .reason = ActionReason::ExcludePattern,
                             .destinationDir = _DestinationDir,
                             .target = getName(),
                             .path = entry->getFQName(),
                             .source = entry->getFQName(),
                             .messages = {kMessageExclude}});
    }
    PrintExcluded(_Context.printer, *entry, true);
  }
  ParallelSlices& slices = ExecutorOf(_Context);
  _WhiteList.reserve(_IncludeOnceCollection.getFiles().size() +
                         _DefaultCollector.getFiles().size() + _IncludeCollector.getFiles().size() +
                         _AssetsCollector.getFiles().size(),
                     &slices);
  blackOrWhiteIncludeOnce();
  addToWhiteListIfNotBlacklisted(_DefaultCollector);
  addToWhiteListIfNotBlacklisted(_IncludeCollector);
  addToWhiteListIfNotBlacklisted(_AssetsCollector);
  return *this;
}

/// An include-once entry is deployed while nothing is at its destination place
/// yet. A place outside the destination folder is never probed: the entry is
/// white-listed, and the timestamp pass reports it and holds it back.
DeployTarget& DeployTarget::blackOrWhiteIncludeOnce() {
  const std::string& destinationDir = _DestinationDir;
  platform::FileSystem& fileSystem = _Context.fileSystem;
  for (const FileItemPtr& entry : _IncludeOnceCollection.getFiles()) {
    const std::string place = DestinationPlaceOf(destinationDir, entry->RelName());
    const bool present = LiesStrictlyBelow(place, destinationDir) && fileSystem.fileExists(place);
    if (present) {
      if (ActionObserver* observer = _Context.observer) {
        observer->fileHandled({.action = FileAction::KeptIncludeOnce,
                               .reason = ActionReason::AlreadyPublished,
                               .destinationDir = destinationDir,
                               .target = getName(),
                               .path = place,
                               .source = entry->getFQName(),
                               .messages = {kMessageExclude}});
      }
      PrintExcluded(_Context.printer, *entry, false);
      _BlackList.add(entry);
    } else {
      AddToWhiteList(_Context, _DestinationDir, getName(), _WhiteList, entry,
                     FileList::fqHashOf(*entry));
    }
  }
  return *this;
}

DeployTarget& DeployTarget::addToWhiteListIfNotBlacklisted(const FileCollector& collector) {
  const FileItems& files = collector.getFiles();
  // Worked out ahead on several threads: each entry then costs one probe of
  // each list, its slots fetched while the entries before it are added.
  ParallelSlices& slices = ExecutorOf(_Context);
  const std::vector<std::uint32_t> hashes = FileList::fqHashesOf(files, slices);
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i + kAhead < files.size()) _WhiteList.prefetchFQHash(hashes[i + kAhead]);
    const FileItemPtr& entry = files[i];
    if (_BlackList.seekHashed(*entry, hashes[i]) == 0) {
      AddToWhiteList(_Context, _DestinationDir, getName(), _WhiteList, entry, hashes[i]);
    } else {
      PrintExcluded(_Context.printer, *entry, false);
    }
  }
  return *this;
}

}  // namespace deploycore
