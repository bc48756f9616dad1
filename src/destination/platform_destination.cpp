#include "destination/platform_destination.h"

#include <utility>

#include "destination/destination_cleaner.h"
#include "platform/cancellation.h"
#include "platform/file_system.h"
#include "target/deploy_target.h"
#include "util/ordered_work.h"
#include "util/parallel_slices.h"

namespace deploycore {

namespace {

/// The destination folder walked once, before any phase: the cleanup and
/// the copy decisions work on what the folder held now. Its read-only
/// folders are walked too: what they hold was published, and is judged and
/// cleaned like the rest.
FileCollector ListedDestination(const PublishContext& context, const std::string& destinationDir) {
  FileCollector collection(context.fileSystem, destinationDir);
  collection.walkReadOnlyFolders().useExecutor(ExecutorOf(context)).addNamed(destinationDir);
  return collection;
}

}  // namespace

PlatformDestination::PlatformDestination(const PublishContext& context,
                                         const std::string& projectDir,
                                         const std::vector<platform::XmlNode*>& targetNodes,
                                         platform::ProjectModel* projectModel,
                                         const std::string& configuration,
                                         const std::string& destinationDir)
    : _Context(context),
      _PrjDir(projectDir),
      _DestinationCollection(ListedDestination(context, destinationDir)),
      _Listing(_Context, _DestinationCollection),
      _Configuration(configuration),
      _Events(_Context, getBaseDir()),
      _Decision(_Context, getBaseDir(), _Listing, _Events),
      _Copier(_Context, getBaseDir(), _Decision, _Events) {
  _DeployTargets.reserve(targetNodes.size());
  for (platform::XmlNode* node : targetNodes) {
    _DeployTargets.push_back(std::make_unique<DeployTarget>(_Context, _PrjDir, node, projectModel,
                                                            getBaseDir(), _Configuration));
  }
}

PlatformDestination::~PlatformDestination() {
  _Cleanup.reset();
  // The entries of a large tree are let go of on every worker. Without
  // threads they go one by one with the members, as they would anyway.
  try {
    ParallelSlices& slices = ExecutorOf(_Context);
    for (const auto& target : _DeployTargets) target->releaseEntries(slices);
    _Listing.release(slices);
    _DestinationCollection.releaseFiles(slices);
  } catch (...) {
  }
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
  for (const auto& target : _DeployTargets) _Events.tellPlan(*target);
  return *this;
}

PlatformDestination& PlatformDestination::_checkTimeStamp(DeployTarget& target) {
  _Decision.decide(target);
  return *this;
}

void PlatformDestination::cleanAlong(std::shared_ptr<FolderCleanup> cleanup) {
  _Cleanup = std::move(cleanup);
}

bool PlatformDestination::cleanDestination() {
  std::shared_ptr<FolderCleanup> cleanup = std::move(_Cleanup);
  if (!cleanup) {
    std::vector<const DeployTarget*> targets;
    for (const auto& target : _DeployTargets) targets.push_back(target.get());
    cleanup = std::make_shared<FolderCleanup>(_Context, std::move(targets), ExecutorOf(_Context));
  }
  // A fellow destination of this folder has cleaned it already: what it
  // deleted is gone, and only what is left needs deleting.
  DestinationCleaner(_Context, getBaseDir(), _Events)
      .deleteUnkept(_DestinationCollection.getFiles(), *cleanup, cleanup->cleaned());
  cleanup->markCleaned();
  return true;
}

PlatformDestination& PlatformDestination::copyFiles() {
  OrderedWork work(_Copier.startCopies(_DeployTargets));
  for (const auto& target : _DeployTargets) {
    if (platform::CancelRequested()) break;
    _copyDeployTarget(*target, work);
    // One target's copies end before the next one's start: two targets may
    // plan one place.
    work.finish();
  }
  _Copier.endCopies();
  return *this;
}

bool PlatformDestination::_copyDeployTarget(DeployTarget& target, OrderedWork& work) {
  return _Copier.copyDeployTarget(target, work);
}

FileItems PlatformDestination::getFileList() const { return _DestinationCollection.getFiles(); }

const std::string& PlatformDestination::getBaseDir() const {
  return _DestinationCollection.getBaseDir();
}

}  // namespace deploycore
