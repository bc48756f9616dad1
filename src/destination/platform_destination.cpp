#include "destination/platform_destination.h"

#include <algorithm>

#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/file_system.h"
#include "target/deploy_target.h"
#include "target/destination_place.h"
#include "target/print_collected_files.h"
#include "util/file_helpers.h"
#include "util/parallel_slices.h"
#include "util/path_containment.h"
#include "util/path_operations.h"

namespace deploycore {

PlatformDestination::PlatformDestination(const PublishContext& context,
                                         const std::string& projectDir,
                                         const std::vector<platform::XmlNode*>& targetNodes,
                                         platform::ProjectModel* projectModel,
                                         const std::string& configuration,
                                         const std::string& destinationDir)
    : _Context(context),
      _PrjDir(projectDir),
      _DestinationCollection(context.fileSystem, destinationDir),
      _Configuration(configuration),
      _Group(std::make_shared<DestinationGroup>()),
      _UnlistedFolders(context.fileSystem.namesIgnoreCase()) {
  _Group->members.push_back(this);
  // Taken once, before any phase: the cleanup and the copy decisions work on
  // what the folder held now. Its read-only folders are walked too: what
  // they hold was published, and is judged and cleaned like the rest.
  ParallelSlices& executor = ExecutorOf(context);
  _DestinationCollection.walkReadOnlyFolders().useExecutor(executor).addNamed(destinationDir);
  _DestinationList = _DestinationCollection.getFileList(&executor);
  PrintCollectedFiles(_Context.printer, _DestinationCollection, "existing");
  _reportListingGaps();
  _DeployTargets.reserve(targetNodes.size());
  for (platform::XmlNode* node : targetNodes) {
    _DeployTargets.push_back(std::make_unique<DeployTarget>(_Context, _PrjDir, node, projectModel,
                                                            getBaseDir(), _Configuration));
  }
}

void PlatformDestination::_reportListingGaps() {
  const CollectionGaps& gaps = _DestinationCollection.getGaps();
  for (const UnreadFolder& folder : gaps.unreadFolders) {
    _UnlistedFolders.add(folder.path);
    TellUnread(_Context, getBaseDir(), "", folder.path, true, ActionReason::FolderUnreadable,
               folder.error, kMessageDestinationFolderUnlisted);
    PrintOutLine(_Context.printer, kMessageDestinationFolderUnlisted, folder.error, folder.path,
                 _Context.fileSystem.errorText(folder.error));
  }
  for (const UnnamableEntry& entry : gaps.unnamable) {
    TellUnread(_Context, getBaseDir(), "", entry.folder + entry.name, false,
               ActionReason::UnnamableEntry, 0, kMessageUnnamableEntry, entry.name);
    PrintOutLine(_Context.printer, kMessageUnnamableEntry, entry.name, entry.folder);
  }
}

PlatformDestination::~PlatformDestination() {
  std::vector<PlatformDestination*>& members = _Group->members;
  members.erase(std::remove(members.begin(), members.end(), this), members.end());
  // The entries of a large tree are let go of on every worker. Without
  // threads they go one by one with the members, as they would anyway.
  try {
    ParallelSlices& slices = ExecutorOf(_Context);
    for (const auto& target : _DeployTargets) target->releaseEntries(slices);
    _DestinationList.release(slices);
    _DestinationCollection.releaseFiles(slices);
  } catch (...) {
  }
}

void PlatformDestination::shareDestinationWith(PlatformDestination& other) {
  if (other._Group == _Group) return;
  const std::shared_ptr<DestinationGroup> joined = other._Group;
  for (PlatformDestination* member : joined->members) {
    _Group->members.push_back(member);
    member->_Group = _Group;
  }
  _Group->cleaned = _Group->cleaned || joined->cleaned;
}

bool PlatformDestination::setup() {
  bool ok = true;
  for (const auto& target : _DeployTargets) {
    ok = target->setup();
    if (!ok) break;
  }
  return ok;
}

bool PlatformDestination::collectFiles() {
  bool ok = true;
  for (const auto& target : _DeployTargets) {
    ok = target->collectFiles();
    if (!ok) break;
  }
  return ok;
}

PlatformDestination& PlatformDestination::prepare() {
  for (const auto& target : _DeployTargets) target->plan();
  for (const auto& target : _DeployTargets) _checkTimeStamp(*target);
  for (const auto& target : _DeployTargets) target->transformConfFiles();
  for (const auto& target : _DeployTargets) _tellPlan(*target);
  return *this;
}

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

}  // namespace

PlatformDestination& PlatformDestination::_checkTimeStamp(DeployTarget& target) {
  const FileList& whiteList = target.getWhiteList();
  ParallelSlices& slices = ExecutorOf(_Context);
  const FileList& destination = _DestinationList.indexRelNames(slices);
  const bool namesIgnoreCase = _Context.fileSystem.namesIgnoreCase();
  const std::string& destinationDir = getBaseDir();
  const FolderBounds destinationBounds(destinationDir);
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
        planned.place.assign(DestinationPlaceOf(destinationDir, planned.relName));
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
        _decideCopy(target, entry, found[i]);
      } else if (_Context.observer && found[i].copiedOver) {
        _CopyReasons[&entry] = _copyReasonOf(entry, found[i].existing, std::nullopt);
      }
    }
  }
  return *this;
}

namespace {

/// A file of the destination that a copy may be compared with: no folder,
/// no link.
bool IsPublishedFile(const FileItem& existing) {
  return existing.Attr().find_first_of("DL") == std::string_view::npos;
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

bool PlatformDestination::_decidesAhead(const DeployTarget& target, const FileItem& entry,
                                        const PlannedPlace& planned) const {
  // Only what _decideCopy would decide without a line, a held-back entry or
  // a read of the disk: the listed stamps alone tell whether it is current.
  const bool stampsTell =
      planned.existing == nullptr || (entry._WriteStamp && planned.existing->_WriteStamp);
  return stampsTell && planned.writable && !planned.spelledOtherwise &&
         !_UnlistedFolders.holdsAtOrAbove(planned.place) && !target.isHeldBack(entry) &&
         !HasConfigExtension(entry.FQName());
}

void PlatformDestination::_decideCopy(DeployTarget& target, FileItem& entry,
                                      const PlannedPlace& planned) {
  if (!planned.writable) {
    _reportUnwritable(target, entry, planned.place);
    target.holdBack(entry);
    return;
  }
  // Below a folder that could not be listed nothing is known of the
  // published copies: the file is left as it is (message 38 said why).
  if (_UnlistedFolders.holdsAtOrAbove(planned.place)) {
    target.holdBack(entry);
    return;
  }
  FileItemPtr exactlyNamed;
  const FileItem* existing = planned.existing;
  if (planned.spelledOtherwise) {
    exactlyNamed = _ExactDestinationNames.find(planned.relName);
    existing = exactlyNamed.get();
  }
  const std::optional<std::string> transformFile = target.transformFileOf(entry);
  if (target.isHeldBack(entry)) return;  // its transform file can not be told
  entry.checkCopyRequirementWith(_Context.fileSystem, existing, transformFile);
  if (existing != nullptr && IsPublishedFile(*existing) && HasConfigExtension(entry.FQName())) {
    if (transformFile) {
      // Whether a merged copy is current, only its content tells: merged
      // again in memory and compared (DeployTarget::compareMergeWith).
      entry._MustCopy = true;
      target.compareMergeWith(entry, existing->getFQName());
    } else if (!entry.getMustCopy() && !SameContent(_Context.fileSystem, entry, *existing)) {
      // A copy of the source's time that holds something else was merged
      // with a transform file that is gone now: the plain file replaces it.
      entry._MustCopy = true;
    }
  }
  // Only a copy over an existing one has a reason to keep: any other copy
  // is new, and an entry that is not copied is told as current.
  if (_Context.observer && existing && entry.getMustCopy()) {
    _CopyReasons[&entry] = _copyReasonOf(entry, existing, transformFile);
  }
}

ActionReason PlatformDestination::_copyReasonOf(
    const FileItem& entry, const FileItem* existing,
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

ActionReason PlatformDestination::_copyReason(const FileItem& entry) const {
  const auto found = _CopyReasons.find(&entry);
  return found == _CopyReasons.end() ? ActionReason::New : found->second;
}

void PlatformDestination::_tellPlan(const DeployTarget& target) const {
  ActionObserver* observer = _Context.observer;
  if (observer == nullptr) return;
  const FileList& whiteList = target.getWhiteList();
  const PlannedFiles files(whiteList.getFiles(), [&target](const FileItem& entry) {
    return entry.getMustCopy() && !target.isHeldBack(entry);
  });
  const TargetPlan plan{getBaseDir(), target.name(), files};
  observer->targetPlanned(plan);
}

void PlatformDestination::_reportUnwritable(const DeployTarget& target, const FileItem& entry,
                                            const std::string& place) const {
  const std::string& destinationDir = getBaseDir();
  // A place too long to be formed is empty; a file from outside the project
  // folder keeps a relative name that leads out of the destination folder.
  const std::string text = DestinationPlaceText(destinationDir, entry.RelName());
  const bool tooLong = place.empty() && text.size() > kMaxPathLength;
  const int message = tooLong ? kMessagePathTooLong : kMessageOutsideDestination;
  if (ActionObserver* observer = _Context.observer) {
    observer->fileHandled(
        {.action = FileAction::Failed,
         .reason = tooLong ? ActionReason::PathTooLong : ActionReason::OutsideDestination,
         .destinationDir = destinationDir,
         .target = target.name(),
         .path = tooLong ? text : place,
         .source = entry.getFileOnDrive(),
         .messages = {message}});
  }
  if (tooLong) {
    PrintOutLine(_Context.printer, message, entry.getFQName(), text, text.size(), kMaxPathLength);
  } else {
    PrintOutLine(_Context.printer, message, entry.getFQName(), place, destinationDir);
  }
}

FileItems PlatformDestination::getFileList() const { return _DestinationCollection.getFiles(); }

const std::string& PlatformDestination::getBaseDir() const {
  return _DestinationCollection.getBaseDir();
}

}  // namespace deploycore
