#include "deploy_file_check.h"

#include "check/stale_platforms.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "utf8_path.h"
#include "util/worker_pool.h"

namespace deploycore::cli {

namespace {

/// The check's view of the project: the disk, the model as the library asks it.
struct Checked {
  Checked(const ProjectLocation& project, const ProjectModel& model)
      : libraryModel(model),
        project{platform::NativeFileSystem(),
                libraryModel,
                platform::FromNativePath(project.projectDir),
                project.fileName,
                project.configuration,
                platform::FromNativePath(project.deployFile.string()),
                DisplayPath(project.deployFile),
                DefaultWorkerCount()} {}

  LibraryProjectModel libraryModel;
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
    folders.push_back(PathOf(platform::ToNativePath(folder)));
  }
  return folders;
}

}  // namespace deploycore::cli
