/*
 * Works out where a project, its deploy file and its model file are, from the names given on the
 * command line. LocateProject comes first: it fills the location that the other functions take,
 * and it gives a deploy file path even when no such file is there, which DeployFileExists then
 * tells. LoadProjectModel reads the optional model file and reports its own errors. Paths change
 * between native and library form at each call into the file system layer.
 */
#include "project_location.h"

#include <cstdint>

#include "deployer/deployer_driver.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/output_file.h"
#include "shown_text.h"
#include "utf8_path.h"
#include "util/file_in_any_case.h"
#include "util/text.h"

namespace deploycore::cli {

namespace fs = std::filesystem;

ProjectLocation LocateProject(const std::string& projectFile, const std::string& configuration) {
  ProjectLocation project;
  std::uint32_t error = 0;
  // If no absolute path can be made, the name is used as it was given.
  const fs::path file =
      PathOf(platform::AbsoluteNativePath(projectFile, error).value_or(projectFile));
  project.projectFile = file.lexically_normal().make_preferred();
  project.fileName = project.projectFile.filename().string();
  std::string dir = project.projectFile.parent_path().string();
  // Makes the folder end in a separator without doubling one: the parent of "/shop.proj" is "/",
  // which has it already.
  if (dir.empty() || dir.back() != static_cast<char>(fs::path::preferred_separator)) {
    dir += static_cast<char>(fs::path::preferred_separator);
  }
  project.projectDir = dir;
  // Lower case comes before the comparison below, so "Default" also names the run without a
  // configuration.
  project.configuration = ToLower(configuration);
  // "default" is what a run without a configuration is called (its folder
  // below .deploy, the label of its lines): it names that configuration.
  if (project.configuration == "default") project.configuration.clear();
  // The file the library reads: in other letters too where it is the only one.
  const std::string projectDir = platform::FromNativePath(project.projectDir);
  // When no file is found, the calculated path stands in, so that there is still a name to show or
  // look up.
  const FileInAnyCase found = Deployer::findDeployFile(platform::NativeFileSystem(), projectDir,
                                                       project.fileName, project.configuration);
  project.deployFile = PathOf(platform::ToNativePath(found.path.value_or(
      Deployer::calcDeployFilePath(projectDir, project.fileName, project.configuration))));
  return project;
}

// True also when there is no model file to be found, with the model left as it came. False means
// that the reason has been written to `err`.
bool LoadProjectModel(const Invocation& invocation, const ProjectLocation& project,
                      ProjectModel& model, std::ostream& err) {
  fs::path file;
  if (invocation.modelFile) {
    file = PathOf(*invocation.modelFile);
  } else {
    // Found in any letter case, as the deploy file is: Sphinx.model.json
    // belongs to sphinx.proj.
    const fs::path named = ProjectModel::DefaultFileOf(project.projectFile);
    // Several files that differ only in case are an error, not a choice; no file at all is fine. A
    // file named with --model skips this search, and its name is used as given.
    const FileInAnyCase found =
        FindFileInAnyCase(platform::NativeFileSystem(), platform::FromNativePath(named.string()));
    if (!found.several.empty()) {
      err << "deploycore: error: bad model file: several files differ from "
          << ShownName(named.filename().string()) << " only in letter case ("
          << ShownName(JoinedNames(found.several)) << "), so none is read; name one with --model\n";
      return false;
    }
    if (!found.path) return true;
    file = PathOf(platform::ToNativePath(*found.path));
  }
  std::string error;
  if (!model.load(file.make_preferred(), error)) {
    std::size_t start = 0;
    // Each line of a longer error gets the prefix: "a\nb" prints "a" here and "b", which has no
    // line end, after the loop.
    for (std::size_t end; (end = error.find('\n', start)) != std::string::npos; start = end + 1) {
      err << "deploycore: error: bad model file: " << error.substr(start, end - start) << "\n";
    }
    err << "deploycore: error: bad model file: " << error.substr(start) << "\n";
    return false;
  }
  return true;
}

// Looks at the disk on each call, so the answer can change after LocateProject has run.
bool DeployFileExists(const ProjectLocation& project) {
  return platform::NativeFileSystem()
      .attributes(platform::FromNativePath(project.deployFile.string()))
      .exists();
}

// Works on a copy, because make_preferred changes the path it is called on.
std::string DisplayPath(const fs::path& path) { return fs::path(path).make_preferred().string(); }

}  // namespace deploycore::cli
