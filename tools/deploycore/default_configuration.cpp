#include "default_configuration.h"

#include "deployer/deployer.h"
#include "platform/file_system.h"
#include "platform/native_path.h"

namespace deploycore::cli {

namespace {

bool IsDefaultConfiguration(const std::string& configuration) {
  return configuration.empty() || configuration == "default";
}

/// The text that selects the other file: "-c default" or "no -c".
std::string OtherChoice(const ProjectLocation& project) {
  return project.configuration.empty() ? "-c default" : "no -c";
}

}  // namespace

std::optional<std::string> OtherDefaultDeployFile(const ProjectLocation& project) {
  if (!IsDefaultConfiguration(project.configuration)) return std::nullopt;
  const std::string projectDir = platform::FromNativePath(project.projectDir);
  const FileInAnyCase other =
      Deployer::findDeployFile(platform::NativeFileSystem(), projectDir, project.fileName,
                               project.configuration.empty() ? "default" : "");
  if (!other.path) return std::nullopt;
  return platform::ToNativePath(*other.path);
}

CheckWarnings CheckDefaultConfigurationFiles(const ProjectLocation& project) {
  const std::optional<std::string> other = OtherDefaultDeployFile(project);
  if (!other) return {};
  return {{DisplayPath(project.deployFile), 0, 0,
           "the deploy file " + DisplayPath(*other) + " (read with " + OtherChoice(project) +
               ") publishes into the same folder " +
               DisplayPath(project.projectDir + ".deploy/default") +
               ": a run with either deletes what the other published"}};
}

std::string MissingDefaultDeployFileHint(const ProjectLocation& project) {
  if (project.configuration != "default") return "";
  const std::optional<std::string> other = OtherDefaultDeployFile(project);
  if (!other) return "";
  return "; without -c the configuration default reads " + DisplayPath(*other);
}

}  // namespace deploycore::cli
