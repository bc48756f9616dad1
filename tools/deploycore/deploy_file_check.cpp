#include "deploy_file_check.h"

#include <algorithm>
#include <cstdint>

#include "default_configuration.h"
#include "deploy_file_names.h"
#include "deployer/deployer.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/xml/xml_node.h"
#include "platform/xml/xml_source_map.h"
#include "target_rules_check.h"
#include "transform_files_check.h"
#include "util/file_helpers.h"

namespace deploycore::cli {

namespace {

DeployFileCheck Unreadable(std::string error) { return {false, std::move(error), {}}; }

void Append(CheckWarnings& to, CheckWarnings&& more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

DeployFileCheck CheckDeployFile(const ProjectLocation& project, const ProjectModel& model,
                                const TargetFiles& files) {
  const std::string path = platform::FromNativePath(project.deployFile.string());
  const std::string file = DisplayPath(project.deployFile);
  if (!platform::NativeFileSystem().fileExists(path)) {
    return Unreadable("no deploy file " + file + MissingDefaultDeployFileHint(project));
  }
  // The library's own reading decides whether the file can be read at all.
  std::string error;
  const std::shared_ptr<platform::XmlNode> document =
      Deployer::readDeployFile(platform::NativeFileSystem(), path, &error);
  std::uint32_t readError = 0;
  const std::optional<std::string> text =
      document ? ReadWholeFile(platform::NativeFileSystem(), path, readError) : std::nullopt;
  const platform::XmlSourceMap map =
      text ? platform::ReadXmlSourceMap(*text) : platform::XmlSourceMap{{}, error};
  if (!document || !map) {
    return Unreadable("the deploy file " + file +
                      " can not be read: " + (document ? map.error : error));
  }

  DeployFileCheck check{true, "", UnknownNames(map, file)};
  RulesCheck rules = CheckTargetRules(*document, map, file, project, model, files);
  Append(check.warnings, std::move(rules.warnings));
  std::stable_sort(check.warnings.begin(), check.warnings.end(),
                   [](const CheckWarning& a, const CheckWarning& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  Append(check.warnings, CheckDefaultConfigurationFiles(project));
  CheckWarnings transformFiles = CheckTransformFiles(rules.configFiles, project);
  for (CheckWarning& warning : transformFiles) warning.aboutFiles = true;
  Append(check.warnings, std::move(transformFiles));
  return check;
}

}  // namespace deploycore::cli
