// check: the deploy file's problems, and what publishing would meet, as
// errors and warnings that point into the files.

#include "check_warning.h"
#include "commands.h"
#include "deploy_file_check.h"
#include "project_location.h"
#include "run_report.h"

namespace deploycore::cli {

// Locates the project, loads its model and checks its deploy file inside ReportedRun, which passes
// in the stream for the lines and the facts for the report. The project and configuration are
// recorded before the steps that can fail, so an early return still leaves them set.
int RunCheck(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return ReportedRun(invocation, out, err, [&](std::ostream& lines, ReportFacts& facts) {
    const ProjectLocation project = LocateProject(invocation.projectFile, invocation.configuration);
    facts.projectFile = project.projectFile.string();
    facts.configuration = project.configuration.empty() ? "default" : project.configuration;
    ProjectModel model(project.projectFile.parent_path());
    if (!LoadProjectModel(invocation, project, model, err)) return int{kExitUsage};
    const DeployFileCheck check =
        CheckDeployFile(project, model, TargetFiles::Walked(), invocation.ignore);
    if (!check.readable) {
      err << "deploycore: error: " << check.error << "\n";
      return int{kExitUsage};
    }
    facts.warnings = check.warnings;
    for (const CheckWarning& warning : check.warnings) lines << FormatWarning(warning) << "\n";
    // The gravest finding decides: one error among five warnings gives kExitFailed, warnings alone
    // give kExitWarnings, an empty list kExitPublished.
    if (HasErrors(check.warnings)) return int{kExitFailed};
    return int{check.warnings.empty() ? kExitPublished : kExitWarnings};
  });
}

}  // namespace deploycore::cli
