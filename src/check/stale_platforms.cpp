/*
 * Compares the folders below the project's configuration folder with the platform names in its
 * deploy file and reports those no name matches. One function gathers the sorted paths, the other
 * turns each into a warning; neither changes the disk. The names are read first, and the folder is
 * listed only when there is at least one.
 */
#include "check/stale_platforms.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "deployer/deployer_driver.h"
#include "platform/native_path.h"
#include "platform/xml/xml_node.h"
#include "target/deploy_file_schema.h"
#include "util/text.h"

namespace deploycore::check {

std::vector<std::string> StalePlatformFolders(const CheckedProject& project) {
  platform::FileSystem& fileSystem = project.fileSystem;
  const std::shared_ptr<platform::XmlNode> document =
      Deployer::readDeployFile(fileSystem, project.deployFile, nullptr);
  if (!document) return {};
  const std::vector<platform::XmlNode*> deploy = ChildElements(*document, DeployElement::Deploy);
  if (deploy.empty()) return {};
  std::vector<std::string> names;
  for (const platform::XmlNode* platformNode :
       ChildElements(*deploy.front(), DeployElement::Platform)) {
    // A platform without a name adds nothing to compare with; the others still count.
    if (std::optional<std::string> name = ReadAttribute(platformNode, kPlatformName)) {
      names.push_back(std::move(*name));
    }
  }
  // With no names the any_of below would be false for every folder, and all of them would be
  // reported.
  if (names.empty()) return {};
  const std::string root = project.getConfigurationFolder() + "\\";
  const bool ignoreCase = fileSystem.namesIgnoreCase();
  std::vector<std::string> stale;
  for (const platform::DirectoryRow& row : fileSystem.listDirectory(root, "D")) {
    // Exactly "D": a plain folder, no link and no file.
    if (!row.attributes.isPlainFolder() || row.name == "." || row.name == "..") continue;
    // Where letter case keeps names apart, a folder "Win" is stale beside a platform "win";
    // elsewhere it is that platform's folder.
    const bool named = std::any_of(names.begin(), names.end(), [&](const std::string& platform) {
      return ignoreCase ? EqualsIgnoreCase(platform, row.name) : platform == row.name;
    });
    if (!named) stale.push_back(root + row.name);
  }
  std::sort(stale.begin(), stale.end());
  return stale;
}

Findings CheckStalePlatformFolders(const CheckedProject& project) {
  Findings warnings;
  for (const std::string& folder : StalePlatformFolders(project)) {
    // Line and column are 0 because the finding is about a folder, not a place in the deploy file.
    // The name is cut from the library path, whose last backslash is the one ending root.
    warnings.push_back({platform::ToNativePath(folder), 0, 0,
                        "the folder \"" + folder.substr(folder.rfind('\\') + 1) +
                            "\" is the destination of no platform of the deploy file: what it "
                            "holds stays published and no run cleans it; publish --prune "
                            "removes it",
                        true, "stale-platform-folder", Severity::Warning});
  }
  return warnings;
}

}  // namespace deploycore::check
