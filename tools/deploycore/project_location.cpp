/*
 * Turns the project file of a command line into the paths the command works with, and loads the
 * model file that goes with it. The location is filled in first, since the default model file is
 * derived from its absolute project path.
 */
#include "project_location.h"

#include <system_error>

#include "deployer/deployer.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "util/text.h"

namespace deploycore::cli {

namespace fs = std::filesystem;

ProjectLocation LocateProject(const std::string& projectFile, const std::string& configuration) {
  ProjectLocation project;
  std::error_code error;
  fs::path file = fs::absolute(fs::path(projectFile), error);
  if (error) file = fs::path(projectFile);
  project.projectFile = file.lexically_normal().make_preferred();
  project.fileName = project.projectFile.filename().string();
  std::string dir = project.projectFile.parent_path().string();
  // The parent of a file in the root folder already ends with a separator and must not get a
  // second one.
  if (dir.empty() || dir.back() != static_cast<char>(fs::path::preferred_separator)) {
    dir += static_cast<char>(fs::path::preferred_separator);
  }
  project.projectDir = dir;
  project.configuration = ToLower(configuration);
  // The file the library reads: in other letters too where it is the only one.
  const std::string projectDir = platform::FromNativePath(project.projectDir);
  const FileInAnyCase found = Deployer::findDeployFile(platform::NativeFileSystem(), projectDir,
                                                       project.fileName, project.configuration);
  // When no deploy file is found, the path it would have is kept, so this path may name a file
  // that does not exist.
  project.deployFile = fs::path(platform::ToNativePath(found.path.value_or(
      Deployer::calcDeployFilePath(projectDir, project.fileName, project.configuration))));
  return project;
}

bool LoadProjectModel(const Invocation& invocation, const ProjectLocation& project,
                      ProjectModel& model, std::ostream& err) {
  fs::path file;
  if (invocation.modelFile) {
    file = fs::path(*invocation.modelFile);
  } else {
    file = ProjectModel::DefaultFileOf(project.projectFile);
    std::error_code error;
    // Only the default file may be missing, and the model then keeps its defaults and counts as
    // loaded. A file named on the command line skips this check, so its absence becomes an error
    // in load.
    if (!fs::exists(file, error)) return true;
  }
  std::string error;
  if (!model.load(file.make_preferred(), error)) {
    err << "deploycore: error: bad model file: " << error << "\n";
    return false;
  }
  return true;
}

std::string DisplayPath(const fs::path& path) { return fs::path(path).make_preferred().string(); }

}  // namespace deploycore::cli
