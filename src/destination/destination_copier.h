#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "files/file_item.h"
#include "target/publish_context.h"

namespace deploycore {

class CopyDecision;
class DeployTarget;
class DestinationEvents;
class FolderBounds;
class FoldersAhead;
class OrderedWork;
class WorkerPool;
struct CopyOutcome;
struct PlaceAhead;

/// The copy phase of one platform destination: every planned file that must
/// be copied lands at its relative place below the destination folder, the
/// missing folders on its way made first. The copies run on the run's
/// threads; what they say is printed and told in the order of a run on one
/// thread.
class DestinationCopier {
 public:
  /// `destinationDir`, `decision` and `events` outlive this.
  DestinationCopier(const PublishContext& context, const std::string& destinationDir,
                    const CopyDecision& decision, const DestinationEvents& events)
      : _Context(context), _DestinationDir(destinationDir), _Decision(decision), _Events(events) {}
  DestinationCopier(const DestinationCopier&) = delete;
  DestinationCopier& operator=(const DestinationCopier&) = delete;

  /// Starts the copy phase of `targets`: the pool their copies run on, or
  /// nullptr for the calling thread (one copy or none needs no threads).
  WorkerPool* startCopies(const std::vector<std::unique_ptr<DeployTarget>>& targets);
  /// Ends it: the folders known to exist are forgotten.
  void endCopies() { _KnownFolders.clear(); }
  /// Copies one target's planned files through `work`; false when a folder
  /// could not be made.
  bool copyDeployTarget(DeployTarget& target, OrderedWork& work);

 private:
  /// The copy of one file, done by a worker and reported in order.
  class CopyTask;
  /// The copy loop over one target's planned files.
  class TargetCopy;

  /// Creates the missing folders above `filePath`, outermost first; false when
  /// one could not be created. Never creates the destination folder or above.
  /// Its lines follow the reports of `work` that came before. What
  /// `foldersAhead` probed or made is taken from there.
  bool _ensureAllFoldersOfPath(const std::string& filePath, const FolderBounds& destination,
                               FoldersAhead& foldersAhead, std::uint32_t& error, OrderedWork& work);
  /// The folders above `filePath` that do not exist, deepest first: upwards
  /// to the first that exists, is known to or was found ahead.
  std::vector<std::string> _missingFoldersAbove(const std::string& filePath,
                                                const FolderBounds& destination,
                                                FoldersAhead& foldersAhead);
  /// Hands the copy (or the merged document's write) of one file that must
  /// be copied to a worker of `work`; the copies into one `folder` go to one
  /// worker.
  void _copyLater(OrderedWork& work, const DeployTarget& target, const FileItem& entry,
                  std::string place, std::string_view folder);
  /// The lines and the observer's news of one finished copy.
  void _reportCopy(const DeployTarget& target, const FileItem& entry, const std::string& place,
                   const CopyOutcome& outcome, std::uint64_t bytes, bool merged) const;
  /// Tells and prints that a planned file is up to date, from what was
  /// found of it ahead.
  void _reportUpToDate(const DeployTarget& target, const FileItem& entry, const PlaceAhead& found,
                       bool lines) const;

  const PublishContext& _Context;
  const std::string& _DestinationDir;
  const CopyDecision& _Decision;
  const DestinationEvents& _Events;
  /// Folders known to exist below the destination folder during one copy
  /// phase, so that each is probed once, not once per file.
  std::unordered_set<std::string> _KnownFolders;
};

}  // namespace deploycore
