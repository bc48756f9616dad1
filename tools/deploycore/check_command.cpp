// check: the deploy file's problems that publishing would not report, as
// warnings that point into the file.

#include "check_warning.h"
#include "commands.h"
#include "deploy_file_check.h"
#include "project_location.h"

namespace deploycore::cli {

int RunCheck(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const ProjectLocation project = LocateProject(invocation.projectFile, invocation.configuration);
  ProjectModel model(project.projectFile.parent_path());
  if (!LoadProjectModel(invocation, project, model, err)) return kExitUsage;
  const DeployFileCheck check = CheckDeployFile(project, model);
  if (!check.readable) {
    err << "deploycore: error: " << check.error << "\n";
    return kExitUsage;
  }
  for (const CheckWarning& warning : check.warnings) out << FormatWarning(warning) << "\n";
  return check.warnings.empty() ? kExitPublished : kExitWarnings;
}

}  // namespace deploycore::cli
