/*
 * Names the folder a configuration publishes into, and warns when a deploy file for the
 * configuration "default" lies beside the one being checked. An empty configuration counts as
 * "default" in both.
 */
#include "check/default_configuration.h"

#include "deployer/deployer_driver.h"
#include "platform/native_path.h"

namespace deploycore::check {

std::string CheckedProject::getConfigurationFolder() const {
  return Deployer::publishRoot(projectDir) + "\\" +
         (configuration.empty() ? std::string("default") : configuration);
}

Findings CheckDefaultConfigurationFiles(const CheckedProject& project) {
  // With a named configuration this lookup has no meaning, since the run then reads that
  // configuration's own deploy file.
  if (!project.configuration.empty()) return {};
  const FileInAnyCase unread = Deployer::findDeployFile(project.fileSystem, project.projectDir,
                                                        project.projectFile, "default");
  if (!unread.path) return {};
  Finding warning;
  // Filed under the deploy file in use, not the unread one; line and column stay 0, pointing at
  // the whole file.
  warning.file = project.shownDeployFile;
  warning.text = "the deploy file " + platform::ToNativePath(*unread.path) +
                 " is not read: -c default reads this one, as a run without -c does; a host "
                 "that names the configuration \"default\" reads it and publishes into the same "
                 "folder " +
                 platform::ToNativePath(project.projectDir + ".deploy\\default");
  warning.code = "unread-default-deploy-file";
  warning.severity = Severity::Warning;
  return {warning};
}

}  // namespace deploycore::check
