#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "files/file_item.h"
#include "target/action_observer.h"
#include "target/publish_context.h"

namespace deploycore {

class DeployTarget;
class DestinationEvents;
class DestinationListing;
struct PlannedPlace;

/// The copy requirement of every planned file of a platform's targets,
/// decided against the destination's listing, and why (kept only when there
/// is an observer, for the copy phase to tell).
class CopyDecision {
 public:
  /// `destinationDir`, `listing` and `events` outlive this.
  CopyDecision(const PublishContext& context, const std::string& destinationDir,
               const DestinationListing& listing, const DestinationEvents& events)
      : _Context(context), _DestinationDir(destinationDir), _Listing(listing), _Events(events) {}
  CopyDecision(const CopyDecision&) = delete;
  CopyDecision& operator=(const CopyDecision&) = delete;

  /// Decides the copy requirement of every planned file of `target`; holds
  /// back (message 31) a file whose place lies outside the destination folder.
  void decide(DeployTarget& target);
  /// Why a file decided to be copied is copied.
  ActionReason reasonOf(const FileItem& entry) const;

 private:
  /// Decides the copy requirement of one planned file from what was found
  /// of its place, or holds it back.
  void _decideOne(DeployTarget& target, FileItem& entry, const PlannedPlace& planned);
  /// True when the copy requirement of a planned file can be decided on any
  /// thread, ahead of the others: nothing is told or read for it.
  bool _decidesAhead(const DeployTarget& target, const FileItem& entry,
                     const PlannedPlace& planned) const;
  /// Why a planned file is copied or left (only made for an observer).
  ActionReason _reasonOf(const FileItem& entry, const FileItem* existing,
                         const std::optional<std::string>& transformFile) const;

  const PublishContext& _Context;
  const std::string& _DestinationDir;
  const DestinationListing& _Listing;
  const DestinationEvents& _Events;
  /// The decisions' reasons, kept only when there is an observer.
  std::unordered_map<const FileItem*, ActionReason> _Reasons;
};

}  // namespace deploycore
