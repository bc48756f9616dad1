#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/exact_rel_names.h"
#include "files/file_collector.h"
#include "files/file_item.h"
#include "files/file_list.h"
#include "target/publish_context.h"
#include "util/folder_set.h"

namespace platform {
class XmlNode;
class ProjectModel;
}  // namespace platform

namespace deploycore {

class DeployTarget;
class KeepList;
class OrderedWork;
class ParallelSlices;
class FolderBounds;
class FoldersAhead;
struct CopyOutcome;
struct PlannedPlace;
struct PlaceAhead;

/// One platform of the deploy file and its destination folder: owns the
/// platform's targets and the listing the folder held when it was made, fans
/// each phase out to the targets, cleans the folder and copies into it.
class PlatformDestination {
 public:
  /// Lists the destination folder (an existing folder, no trailing `\`) and
  /// makes one target per `Target` element.
  PlatformDestination(const PublishContext& context, const std::string& projectDir,
                      const std::vector<platform::XmlNode*>& targetNodes,
                      platform::ProjectModel* projectModel, const std::string& configuration,
                      const std::string& destinationDir);
  ~PlatformDestination();
  PlatformDestination(const PlatformDestination&) = delete;
  PlatformDestination& operator=(const PlatformDestination&) = delete;

  /// Tells this destination that `other` publishes into the same folder (two
  /// `Platform` elements of one name): their cleanups then keep what either
  /// plans. The Deployer calls it for every such pair before the cleanup phase
  /// (once per pair is enough: the sharing goes both ways, and a destination
  /// told twice, or told about itself, is unchanged). Sharing is transitive:
  /// all destinations of one folder form one group. The first of a group to
  /// clean deletes for all of them; the others then delete only what is still
  /// there.
  void shareDestinationWith(PlatformDestination& other);

  bool setup();
  bool collectFiles();
  /// Plans every target, decides the copy requirements, transforms configuration files.
  PlatformDestination& prepare();
  /// Deletes what no target plans or protects; always true.
  bool cleanDestination();
  PlatformDestination& copyFiles();
  FileItems getFileList() const;
  const std::string& getBaseDir() const;

 private:
  friend struct PlatformDestinationTestAccess;
  /// The destinations that publish into one folder.
  struct DestinationGroup {
    std::vector<PlatformDestination*> members;
    bool cleaned = false;  ///< a member has cleaned the folder in this run
  };
  /// The copy of one file, done by a worker and reported in order.
  class CopyTask;

  /// Creates the missing folders above `filePath`, outermost first; false when
  /// one could not be created. Never creates the destination folder or above.
  /// Its lines follow the reports of `work` that came before. What
  /// `foldersAhead` probed or made is taken from there.
  bool _ensureAllFoldersOfPath(const std::string& filePath, const FolderBounds& destination,
                               FoldersAhead& foldersAhead, std::uint32_t& error, OrderedWork& work);
  /// Hands the copy (or the merged document's write) of one file that must
  /// be copied to a worker of `work`, and what it says to its reports; the
  /// copies into one `folder` go to one worker.
  void _copyLater(OrderedWork& work, const DeployTarget& target, const FileItem& entry,
                  std::string place, std::string_view folder);
  /// The lines and the observer's news of one finished copy.
  void _reportCopy(const DeployTarget& target, const FileItem& entry, const std::string& place,
                   const CopyOutcome& outcome, std::uint64_t bytes, bool merged);
  /// Decides the copy requirement of every planned file of `target`; holds
  /// back (message 31) a file whose place lies outside the destination folder.
  PlatformDestination& _checkTimeStamp(DeployTarget& target);
  /// Why a planned file is copied or left (only made for an observer).
  ActionReason _copyReasonOf(const FileItem& entry, const FileItem* existing,
                             const std::optional<std::string>& transformFile) const;
  ActionReason _copyReason(const FileItem& entry) const;
  /// Tells the observer what `target` plans.
  void _tellPlan(const DeployTarget& target) const;
  /// Tells the observer one action of the copy phase.
  void _tellCopy(const DeployTarget& target, const FileItem& entry, FileAction action,
                 ActionReason reason, const std::string& place, std::uint64_t bytes,
                 std::uint32_t error, std::vector<int> messages) const;
  /// Tells and prints that a planned file is up to date, from what was
  /// found of it ahead.
  void _reportUpToDate(const DeployTarget& target, const FileItem& entry, const PlaceAhead& found,
                       bool lines) const;
  /// Decides the copy requirement of one planned file from what was found
  /// of its place, or holds it back.
  void _decideCopy(DeployTarget& target, FileItem& entry, const PlannedPlace& planned);
  /// True when the copy requirement of a planned file can be decided on any
  /// thread, ahead of the others: nothing is told or read for it.
  bool _decidesAhead(const DeployTarget& target, const FileItem& entry,
                     const PlannedPlace& planned) const;
  /// Says why a place can not be written: message 41 (too long to be formed)
  /// or 31 (outside the destination folder).
  void _reportUnwritable(const DeployTarget& target, const FileItem& entry,
                         const std::string& place) const;
  /// Copies one target's planned files through `work`; false when a folder
  /// could not be made.
  bool _copyDeployTarget(DeployTarget& target, OrderedWork& work);
  /// What the cleanup keeps: every planned and include-once file of every
  /// target of every destination of this folder; its room is readied on the
  /// threads of `slices`.
  KeepList _keepList(ParallelSlices& slices) const;
  /// Reports the destination's folders that could not be listed (message 38)
  /// and its entries that could not be named (message 39).
  void _reportListingGaps();
  /// Deletes the unkept files and then the unkept folders, deepest first;
  /// what each entry is, is found on the threads of `slices`.
  void _deleteUnkept(const KeepList& keep, bool onlyWhatIsLeft, ParallelSlices& slices);
  /// The folders (relative names ending with `\`, lower case where names
  /// ignore it) that the copy phase puts a file into, so that the cleanup
  /// leaves them even when it emptied them.
  std::unordered_set<std::string> _foldersToBeFilled() const;
  /// Tells the observer one deletion (`error` 0) or failed deletion.
  void _tellCleanup(const std::string& path, bool folder, std::uint32_t error) const;

  PublishContext _Context;
  std::string _PrjDir;
  FileCollector _DestinationCollection;
  /// The same listing as a list searched by relative name, made once for
  /// the copy decisions of every target (its index is built on first use).
  FileList _DestinationList;
  /// Its entries by relative names exactly as spelled, for file systems that
  /// keep letter case apart (made on the first look-up that needs it).
  ExactRelNames _ExactDestinationNames{_DestinationList};
  std::vector<std::unique_ptr<DeployTarget>> _DeployTargets;
  std::string _Configuration;
  std::shared_ptr<DestinationGroup> _Group;
  /// The destination's folders that could not be listed: nothing below them
  /// is copied or deleted.
  FolderSet _UnlistedFolders;
  /// Folders known to exist below the destination folder during one copy
  /// phase, so that each is probed once, not once per file.
  std::unordered_set<std::string> _KnownFolders;
  /// The copy decisions' reasons, kept only when there is an observer.
  std::unordered_map<const FileItem*, ActionReason> _CopyReasons;
  /// The source told with a copy action, reused from event to event (the
  /// reports run on the calling thread only).
  mutable std::string _EventSource;
};

}  // namespace deploycore
