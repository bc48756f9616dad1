/*
 * Connects the command's project and model to the library's checks. Both functions build a
 * Checked, which wraps the model in the C interface bridge, makes the core's model from it and
 * converts the paths to the core's form, and then run one check on it.
 */
#include "deploy_file_check.h"

#include "check/stale_platforms.h"
#include "deployer/c_interface.h"
#include "host_bridges.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "utf8_path.h"
#include "util/worker_pool.h"

namespace deploycore::cli {

namespace {

/// The model's own walks as the check reads them: the publication that
/// follows takes them over.
class ReadListings : public platform::SourceListings {
 public:
  explicit ReadListings(const ProjectModel& model) : _Model(model) {}
  std::shared_ptr<const platform::SourceListing> sourceListingOf(
      const std::optional<std::string>& target) override {
    // Leaves the listing with the model. ProjectModelBridge would hand it over instead, and the
    // model would then have to walk the folder again.
    return _Model.sourceListingOf(target);
  }

 private:
  const ProjectModel& _Model;
};

/// The check's view of the project: the disk, and the model as a publication
/// asks it (through the C interface).
struct Checked {
  Checked(const ProjectLocation& project, const ProjectModel& model)
      : bridge(model),
        listings(model),
        coreModel(ProjectModelOf(bridge.get(), &listings)),
        project{platform::NativeFileSystem(),
                *coreModel,
                platform::FromNativePath(project.projectDir),
                project.fileName,
                project.configuration,
                platform::FromNativePath(project.deployFile.string()),
                DisplayPath(project.deployFile),
                DefaultWorkerCount()} {}

  // The order of these members matters: coreModel is made from bridge and listings, and project
  // from *coreModel. Members are built in this order and destroyed in reverse, so none is used
  // before it exists or after it is gone.
  ProjectModelBridge bridge;
  ReadListings listings;
  std::unique_ptr<platform::ProjectModel> coreModel;
  check::CheckedProject project;
};

}  // namespace

DeployFileCheck CheckDeployFile(const ProjectLocation& project, const ProjectModel& model,
                                const TargetFiles& files, const std::vector<std::string>& ignored) {
  const Checked checked(project, model);
  return check::CheckDeployFile(checked.project, files, ignored);
}

std::vector<std::filesystem::path> StalePlatformFolders(const ProjectLocation& project,
                                                        const ProjectModel& model) {
  const Checked checked(project, model);
  std::vector<std::filesystem::path> folders;
  for (const std::string& folder : check::StalePlatformFolders(checked.project)) {
    // The check answers in the core's path form, so each folder is turned back into a native path.
    folders.push_back(PathOf(platform::ToNativePath(folder)));
  }
  return folders;
}

}  // namespace deploycore::cli
