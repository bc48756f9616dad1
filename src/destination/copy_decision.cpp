#include "destination/copy_decision.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "destination/destination_events.h"
#include "destination/destination_listing.h"
#include "platform/file_system.h"
#include "target/deploy_target.h"
#include "target/destination_place.h"
#include "util/file_helpers.h"
#include "util/parallel_slices.h"
#include "util/path_containment.h"

namespace deploycore {

/// What the check of one planned file finds before it decides anything:
/// worked out on many threads, since it only reads.
struct PlannedPlace {
  std::string relName;
  std::string place;
  bool writable = false;
  /// The destination entry of the same relative name, letter case ignored.
  const FileItem* existing = nullptr;
  /// The destination keeps letter case apart and spells that entry otherwise.
  bool spelledOtherwise = false;
  /// Decided already, where nothing is to be told or read: a file that is
  /// no configuration file and whose times both listings gave.
  bool decided = false;
  /// Decided to be copied over the destination's entry.
  bool copiedOver = false;
};

namespace {

/// The planned files checked at a time: their places are worked out together.
constexpr std::size_t kPlacesAtATime = 8192;

/// A file of the destination that a copy may be compared with: no folder,
/// no link.
bool IsPublishedFile(const FileItem& existing) {
  return !existing.getAttributes().isFolder() && !existing.getAttributes().isLink();
}

/// True when the planned file and its published copy hold the same bytes
/// (told by their listed sizes where they differ); false when either can
/// not be read.
bool SameContent(platform::FileSystem& fileSystem, const FileItem& planned,
                 const FileItem& existing) {
  if (planned.Size && existing.Size && *planned.Size != *existing.Size) return false;
  std::uint32_t error = 0;
  const std::optional<std::string> source =
      ReadWholeFile(fileSystem, planned.getFileOnDrive(), error);
  if (!source) return false;
  const std::optional<std::string> copy = ReadWholeFile(fileSystem, existing.getFQName(), error);
  return copy && *copy == *source;
}

}  // namespace

void CopyDecision::decide(DeployTarget& target) {
  const FileList& whiteList = target.getWhiteList();
  ParallelSlices& slices = ExecutorOf(_Context);
  const FileList& destination = _Listing.indexed(slices);
  const bool namesIgnoreCase = _Context.fileSystem.namesIgnoreCase();
  const FolderBounds destinationBounds(_DestinationDir);
  const auto count = static_cast<std::size_t>(whiteList.len());
  std::vector<PlannedPlace> found(std::min(count, kPlacesAtATime));
  for (std::size_t start = 0; start < count; start += found.size()) {
    const std::size_t chunk = std::min(found.size(), count - start);
    slices.run(chunk, [&](std::size_t first, std::size_t end) {
      int lastFound = 0;
      for (std::size_t i = first; i < end; ++i) {
        PlannedPlace& planned = found[i];
        FileItem& entry = *whiteList.get(static_cast<int>(start + i + 1));
        planned.relName.clear();
        entry.RelName().appendTo(planned.relName);
        // Into its own buffer: one freed on another thread than its own is costly.
        planned.place.assign(DestinationPlaceOf(_DestinationDir, planned.relName));
        planned.writable = destinationBounds.holdsBelow(planned.place);
        const int position = destination.seekIndexedRelName(planned.relName, lastFound);
        planned.existing = position > 0 ? destination.get(position).get() : nullptr;
        planned.spelledOtherwise =
            planned.existing && !namesIgnoreCase && planned.existing->RelName() != planned.relName;
        planned.decided = _decidesAhead(target, entry, planned);
        if (planned.decided) {
          entry.checkCopyRequirementWith(_Context.fileSystem, planned.existing, {});
          planned.copiedOver = planned.existing && entry.getMustCopy();
        }
      }
    });
    for (std::size_t i = 0; i < chunk; ++i) {
      FileItem& entry = *whiteList.get(static_cast<int>(start + i + 1));
      if (!found[i].decided) {
        _decideOne(target, entry, found[i]);
      } else if (_Context.observer && found[i].copiedOver) {
        _Reasons[&entry] = _reasonOf(entry, found[i].existing, std::nullopt);
      }
    }
  }
}

bool CopyDecision::_decidesAhead(const DeployTarget& target, const FileItem& entry,
                                 const PlannedPlace& planned) const {
  // Only what _decideOne would decide without a line, a held-back entry or
  // a read of the disk: the listed stamps alone tell whether it is current.
  const bool stampsTell =
      planned.existing == nullptr || (entry.getWriteStamp() && planned.existing->getWriteStamp());
  return stampsTell && planned.writable && !planned.spelledOtherwise &&
         !_Listing.unlistedAtOrAbove(planned.place) && !target.isHeldBack(entry) &&
         !HasConfigExtension(entry.FQName());
}

void CopyDecision::_decideOne(DeployTarget& target, FileItem& entry, const PlannedPlace& planned) {
  if (!planned.writable) {
    _Events.reportUnwritable(target, entry, planned.place);
    target.holdBack(entry);
    return;
  }
  // Below a folder that could not be listed nothing is known of the
  // published copies: the file is left as it is (message 38 said why).
  if (_Listing.unlistedAtOrAbove(planned.place)) {
    target.holdBack(entry);
    return;
  }
  FileItemPtr exactlyNamed;
  const FileItem* existing = planned.existing;
  if (planned.spelledOtherwise) {
    exactlyNamed = _Listing.exactlyNamed(planned.relName);
    existing = exactlyNamed.get();
  }
  const std::optional<std::string> transformFile = target.transformFileOf(entry);
  if (target.isHeldBack(entry)) return;  // its transform file can not be told
  entry.checkCopyRequirementWith(_Context.fileSystem, existing, transformFile);
  if (existing != nullptr && IsPublishedFile(*existing) && HasConfigExtension(entry.FQName())) {
    if (transformFile) {
      // Whether a merged copy is current, only its content tells: merged
      // again in memory and compared (DeployTarget::compareMergeWith).
      entry.setMustCopy(true);
      target.compareMergeWith(entry, existing->getFQName());
    } else if (!entry.getMustCopy() && !SameContent(_Context.fileSystem, entry, *existing)) {
      // A copy of the source's time that holds something else was merged
      // with a transform file that is gone now: the plain file replaces it.
      entry.setMustCopy(true);
    }
  }
  // Only a copy over an existing one has a reason to keep: any other copy
  // is new, and an entry that is not copied is told as current.
  if (_Context.observer && existing && entry.getMustCopy()) {
    _Reasons[&entry] = _reasonOf(entry, existing, transformFile);
  }
}

ActionReason CopyDecision::_reasonOf(const FileItem& entry, const FileItem* existing,
                                     const std::optional<std::string>& transformFile) const {
  if (existing == nullptr) return ActionReason::New;
  if (!entry.getMustCopy()) return ActionReason::Current;
  if (!transformFile) return ActionReason::SourceChanged;
  // A merged copy has the time of its newer input: the transform file changed
  // when it is newer than the copy, or when only its time is not the copy's.
  platform::FileSystem& fileSystem = _Context.fileSystem;
  const std::string& copy = existing->getFQName();
  const int transformAgainstCopy = fileSystem.compareWriteTimes(*transformFile, copy);
  const bool byTransform =
      transformAgainstCopy == 1 ||
      (transformAgainstCopy != 0 && fileSystem.compareWriteTimes(entry.getFQName(), copy) == 0);
  return byTransform ? ActionReason::TransformChanged : ActionReason::SourceChanged;
}

ActionReason CopyDecision::reasonOf(const FileItem& entry) const {
  const auto found = _Reasons.find(&entry);
  return found == _Reasons.end() ? ActionReason::New : found->second;
}

}  // namespace deploycore
