#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/file_collector.h"
#include "files/file_item.h"

namespace platform {
class XmlNode;
class ProjectModel;
}  // namespace platform

namespace deploycore {

class DeployTarget;

/// One platform of the deploy file and its destination folder: owns the
/// platform's targets and the listing the folder held when it was made, fans
/// each phase out to the targets, cleans the folder and copies into it.
class PlatformDestination {
 public:
  /// Lists the destination folder (an existing folder, no trailing `\`) and
  /// makes one target per `Target` element.
  PlatformDestination(const std::string& projectDir,
                      const std::vector<platform::XmlNode*>& targetNodes,
                      platform::ProjectModel* projectModel, const std::string& configuration,
                      const std::string& destinationDir);
  ~PlatformDestination();
  PlatformDestination(const PlatformDestination&) = delete;
  PlatformDestination& operator=(const PlatformDestination&) = delete;

  /// Tells this destination that `other` publishes into the same folder (two
  /// `Platform` elements of one name): their cleanups then keep what either
  /// plans. The Deployer calls it for every such pair before the cleanup phase.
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
  // Internal operations (_ensureAllFoldersOfPath, _checkTimeStamp,
  // _copyDeployTarget) and members are the destination engineer's.
  std::string _PrjDir;
  FileCollector _DestinationCollection;
  std::vector<std::unique_ptr<DeployTarget>> _DeployTargets;
  std::string _Configuration;
};

}  // namespace deploycore
