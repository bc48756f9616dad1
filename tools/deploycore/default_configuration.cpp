/*
 * Looks for a deploy file that belongs to the configuration named "default" while the run itself
 * has no configuration name, and returns one warning about it. The result is empty when the
 * project names a configuration or no such file is found.
 */
#include "default_configuration.h"

#include "deployer/deployer.h"
#include "platform/file_system.h"
#include "platform/native_path.h"

namespace deploycore::cli {

CheckWarnings CheckDefaultConfigurationFiles(const ProjectLocation& project) {
  if (!project.configuration.empty()) return {};
  const std::string projectDir = platform::FromNativePath(project.projectDir);
  const FileInAnyCase unread = Deployer::findDeployFile(platform::NativeFileSystem(), projectDir,
                                                        project.fileName, "default");
  if (!unread.path) return {};
  CheckWarning warning;
  // The warning is placed on the project's own deploy file; the unread one is named in the text.
  warning.file = DisplayPath(project.deployFile);
  warning.text = "the deploy file " + DisplayPath(platform::ToNativePath(*unread.path)) +
                 " is not read: -c default reads this one, as a run without -c does; a host "
                 "that names the configuration \"default\" reads it and publishes into the same "
                 "folder " +
                 DisplayPath(project.projectDir + ".deploy/default");
  warning.code = "unread-default-deploy-file";
  warning.severity = Severity::Warning;
  return {warning};
}

}  // namespace deploycore::cli
