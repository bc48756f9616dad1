#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "destination/keep_list.h"
#include "files/file_item.h"
#include "target/publish_context.h"

namespace deploycore {

class DeployTarget;
class DestinationEvents;
class ParallelSlices;
class WorkerPool;

/// What the cleanup of one destination folder keeps, worked out once for
/// every platform destination that publishes into it (`Platform` elements
/// of one name): every planned and include-once file of each of their
/// targets. The first of them to clean deletes for all; the others then
/// delete only what is still there.
class FolderCleanup {
 public:
  /// From the targets of every destination of the folder, after the plan
  /// phase; its room is readied on the threads of `slices`.
  FolderCleanup(const PublishContext& context, std::vector<const DeployTarget*> targets,
                ParallelSlices& slices);
  FolderCleanup(const FolderCleanup&) = delete;
  FolderCleanup& operator=(const FolderCleanup&) = delete;

  const KeepList& getKeep() const { return _Keep; }
  /// The folders (relative names ending with `\`, lower case where names
  /// ignore it) that the copy phase puts a file into, so that the cleanup
  /// leaves them even when it emptied them; worked out on first use.
  const std::unordered_set<std::string>& getFoldersToBeFilled() const;
  /// True once a destination of the folder has cleaned it.
  bool cleaned() const { return _Cleaned; }
  void markCleaned() { _Cleaned = true; }

 private:
  static KeepList _keepListOf(const PublishContext& context,
                              const std::vector<const DeployTarget*>& targets,
                              ParallelSlices& slices);

  std::vector<const DeployTarget*> _Targets;
  bool _NamesIgnoreCase;
  KeepList _Keep;
  mutable std::optional<std::unordered_set<std::string>> _FoldersToBeFilled;
  bool _Cleaned = false;
};

/// Deletes from a destination's listing whatever its folder's cleanup does
/// not keep: the files first, then the folders, deepest first. The deletions
/// run on the run's threads; what they say is printed and told in the order
/// of a run on one thread.
class DestinationCleaner {
 public:
  DestinationCleaner(const PublishContext& context, const std::string& destinationDir,
                     const DestinationEvents& events)
      : _Context(context), _DestinationDir(destinationDir), _Events(events) {}

  /// Deletes the unkept entries of `listing`; with `onlyWhatIsLeft`, only
  /// those still there (a fellow destination of the folder cleaned first).
  void deleteUnkept(const FileItems& listing, const FolderCleanup& cleanup, bool onlyWhatIsLeft);

 private:
  /// Deletes the unkept files; the unkept folders of the listing are gathered
  /// into `folders`. False when an interrupt stopped it.
  bool _deleteFiles(const FileItems& listing, const KeepList& keep, bool onlyWhatIsLeft,
                    FileItems& folders);
  /// Removes the unkept `folders` that are empty, deepest first.
  void _removeFolders(FileItems& folders, const FolderCleanup& cleanup);
  /// The threads the deletions run on; nullptr for the calling thread.
  WorkerPool* _poolForDeletions() const;
  /// The line and the observer's news of one file deleted (`error` 0) or not.
  void _reportFileDeletion(const std::string& path, std::uint32_t error) const;

  /// The deletion of one file, done by a worker and reported in order.
  class FileDeletion;

  const PublishContext& _Context;
  const std::string& _DestinationDir;
  const DestinationEvents& _Events;
};

}  // namespace deploycore
