#pragma once

#include <memory>
#include <string>
#include <vector>

#include "destination/copy_decision.h"
#include "destination/destination_copier.h"
#include "destination/destination_events.h"
#include "destination/destination_listing.h"
#include "files/file_collector.h"
#include "files/file_item.h"
#include "target/publish_context.h"

namespace platform {
class XmlNode;
class ProjectModel;
}  // namespace platform

namespace deploycore {

class DeployTarget;
class FolderCleanup;
class OrderedWork;

/// One platform of the deploy file and its destination folder: owns the
/// platform's targets and the listing the folder held when it was made, and
/// fans each phase out to the targets and to the parts that do its own work:
/// the listing and its gaps (DestinationListing), the copy decisions
/// (CopyDecision), the cleanup (DestinationCleaner, with what the driver
/// works out once for every destination of the folder, FolderCleanup) and
/// the copy (DestinationCopier); DestinationEvents tells the observer.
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

  bool setup();
  bool collectFiles();
  /// Plans every target, decides the copy requirements, transforms configuration files.
  PlatformDestination& prepare();
  /// Has the next cleanDestination clean as one of the destinations that
  /// publish into this folder (two `Platform` elements of one name): it
  /// keeps what any of them plans, and after the first of them only deletes
  /// what is still there. The Deployer works `cleanup` out once for all of
  /// them, after the plan phase. Without it a destination keeps what its
  /// own targets plan.
  void cleanAlong(std::shared_ptr<FolderCleanup> cleanup);
  /// Deletes what no target plans or protects; always true.
  bool cleanDestination();
  PlatformDestination& copyFiles();
  FileItems getFileList() const;
  const std::string& getBaseDir() const;
  /// The platform's targets, in document order.
  const std::vector<std::unique_ptr<DeployTarget>>& getTargets() const { return _DeployTargets; }

 private:
  friend struct PlatformDestinationTestAccess;

  /// Decides the copy requirement of every planned file of `target`; holds
  /// back (message 31) a file whose place lies outside the destination folder.
  PlatformDestination& _checkTimeStamp(DeployTarget& target);
  /// Copies one target's planned files through `work`; false when a folder
  /// could not be made.
  bool _copyDeployTarget(DeployTarget& target, OrderedWork& work);

  PublishContext _Context;
  std::string _PrjDir;
  FileCollector _DestinationCollection;
  DestinationListing _Listing;
  std::vector<std::unique_ptr<DeployTarget>> _DeployTargets;
  std::string _Configuration;
  DestinationEvents _Events;
  CopyDecision _Decision;
  DestinationCopier _Copier;
  /// What the next cleanup keeps, shared with the other destinations of the folder.
  std::shared_ptr<FolderCleanup> _Cleanup;
};

}  // namespace deploycore
