/*
 * Finds folders in a configuration's publish folder that no Platform of the deploy file names, and
 * words a warning for each. The names come from the deploy file, the folders from the disk, and
 * what is left after comparing the two is stale. Each step that yields no names ends with an empty
 * result, since otherwise every folder would look stale.
 */
#include "stale_platforms.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>

#include "deployer/deployer.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/xml/xml_node.h"
#include "util/text.h"

namespace deploycore::cli {

std::vector<std::filesystem::path> StalePlatformFolders(const ProjectLocation& project) {
  platform::FileSystem& fileSystem = platform::NativeFileSystem();
  const std::shared_ptr<platform::XmlNode> document = Deployer::readDeployFile(
      fileSystem, platform::FromNativePath(project.deployFile.string()), nullptr);
  if (!document) return {};
  const std::vector<platform::XmlNode*> deploy = document->findChildren("Deploy");
  if (deploy.empty()) return {};
  std::vector<std::string> names;
  // Only the first Deploy element counts, and a Platform without a name adds nothing to compare
  // with.
  for (const platform::XmlNode* platformNode : deploy.front()->findChildren("Platform")) {
    if (std::optional<std::string> name = platformNode->findAttribute("name")) {
      names.push_back(std::move(*name));
    }
  }
  if (names.empty()) return {};
  // The path is put together in the library's form, with a backslash, and made native only
  // afterwards.
  const std::string root =
      Deployer::publishRoot(platform::FromNativePath(project.projectDir)) + "\\" +
      (project.configuration.empty() ? std::string("default") : project.configuration);
  const std::filesystem::path folder = platform::ToNativePath(root);
  const bool ignoreCase = fileSystem.namesIgnoreCase();
  std::vector<std::filesystem::path> stale;
  std::error_code error;
  // With the error code a folder that can not be opened, such as one never published to, gives an
  // empty loop and not an exception.
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(folder, error)) {
    std::error_code typeError;
    // A link is no folder a run made; it is left alone.
    if (entry.is_symlink(typeError) || !entry.is_directory(typeError)) continue;
    const std::string name = entry.path().filename().string();
    const bool named = std::any_of(names.begin(), names.end(), [&](const std::string& platform) {
      // Where the disk ignores case, a folder "web" belongs to the platform "Web"; elsewhere the
      // two are different folders.
      return ignoreCase ? EqualsIgnoreCase(platform, name) : platform == name;
    });
    if (!named) stale.push_back(entry.path());
  }
  // Directory iteration has no set order; sorting keeps the warnings the same from run to run.
  std::sort(stale.begin(), stale.end());
  return stale;
}

CheckWarnings CheckStalePlatformFolders(const ProjectLocation& project) {
  CheckWarnings warnings;
  for (const std::filesystem::path& folder : StalePlatformFolders(project)) {
    warnings.push_back({DisplayPath(folder), 0, 0,
                        "the folder \"" + folder.filename().string() +
                            "\" is the destination of no platform of the deploy file: what it "
                            "holds stays published and no run cleans it; publish --prune "
                            "removes it",
                        true, "stale-platform-folder", Severity::Warning});
  }
  return warnings;
}

}  // namespace deploycore::cli
