// targets: the platforms and targets of the deploy file with their rules.

#include <system_error>

#include "commands.h"
#include "deployer/deployer_driver.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/xml/xml_node.h"
#include "project_location.h"
#include "shown_text.h"
#include "targets_table.h"

namespace deploycore::cli {

// Nothing is changed on disk here. The exit code is a failure when the file can't be read or laid
// out in rows, and also when a printed row is marked as rejected.
int RunTargets(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const ProjectLocation project = LocateProject(invocation.projectFile, invocation.configuration);
  ProjectModel model(project.projectFile.parent_path());
  if (!LoadProjectModel(invocation, project, model, err)) return kExitUsage;
  const std::string deployFile = DisplayPath(project.deployFile);
  if (!DeployFileExists(project)) {
    err << "deploycore: error: no deploy file " << ShownName(deployFile) << "\n";
    return kExitFailed;
  }
  std::string error;
  // The document stays alive through the shared pointer while the rows are read. The rows hold
  // strings of their own and do not point into it.
  const std::shared_ptr<platform::XmlNode> document = Deployer::readDeployFile(
      platform::NativeFileSystem(), platform::FromNativePath(project.deployFile.string()), &error);
  if (!document) {
    err << "deploycore: error: the deploy file " << ShownName(deployFile)
        << " can not be read: " << error << "\n";
    return kExitFailed;
  }
  // No value means the structure of the file is wrong, and `error` then holds the whole text to
  // print, file name included.
  const auto rows = ReadTargetRows(*document, deployFile, model, error);
  if (!rows) {
    err << "deploycore: error: " << error << "\n";
    return kExitFailed;
  }
  out << "Deploy file: " << ShownName(deployFile) << "\n"
      << "Configuration: " << (project.configuration.empty() ? "default" : project.configuration)
      << "\n\n"
      << FormatTargetTable(*rows);
  // The table is already written at this point, so a rejected target still appears together with
  // all the others.
  for (const TargetRow& row : *rows) {
    // rfind with position 0 tests for a prefix, so the exit code depends on the wording of the
    // notes. A platform without targets has a note that starts differently and does not fail the
    // run.
    if (row.note.rfind("rejected", 0) == 0) return kExitFailed;
  }
  return kExitPublished;
}

}  // namespace deploycore::cli
