/*
 * Checks transform files in two passes. The first lists the folders of the given configuration
 * files, works out from each transform file's name which configuration it is for, and reports
 * those without a deploy file and those spelt in other letter case than expected. The second takes
 * the project's current configuration alone, finds the transform file for each configuration file
 * and checks what merging it would meet. Findings of the first pass come before those of the
 * second.
 */
#include "check/transform_files_check.h"

#include <map>
#include <unordered_map>

#include "check/transform_content_check.h"
#include "deployer/deployer_driver.h"
#include "deployer/folder_name.h"
#include "files/file_item.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "util/file_in_any_case.h"
#include "util/path_operations.h"
#include "util/text.h"

namespace deploycore::check {

namespace {

constexpr std::string_view kConfig = ".config";
constexpr std::string_view kDeploy = ".deploy";

/// The configuration a transform file name is for: "web.config.release.deploy"
/// beside "web.config" is for "release", "web.config.deploy" for none; absent
/// when the name is no transform file name of that configuration file.
std::optional<std::string> ConfigurationOf(std::string_view entry, std::string_view configName) {
  // The length test comes first, so the subtraction below can not wrap. "web.config.deploy" has 17
  // characters, exactly 10 for "web.config" plus 7 for ".deploy", which leaves an empty middle.
  const std::string lowered = ToLower(entry);
  if (lowered.size() < configName.size() + kDeploy.size() ||
      !EqualsIgnoreCase(std::string_view(lowered).substr(0, configName.size()), configName) ||
      !lowered.ends_with(kDeploy)) {
    return std::nullopt;
  }
  std::string_view middle = std::string_view(entry).substr(
      configName.size(), entry.size() - configName.size() - kDeploy.size());
  if (middle.empty()) return std::string();
  // The middle needs a dot and at least one character after it: ".release" gives "release", while
  // "web.configx.deploy" (middle "x") and "web.config..deploy" (middle ".") are refused.
  if (middle.size() < 2 || middle.front() != '.') return std::nullopt;
  // Lower case makes "Release" and "release" one configuration for the lookups that follow.
  return ToLower(middle.substr(1));
}

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

class TransformFilesChecker {
 public:
  // Holds the project's file system by reference, so that has to outlive the checker; the two
  // paths are copied.
  explicit TransformFilesChecker(const CheckedProject& project)
      : _FileSystem(project.fileSystem),
        _ProjectDir(project.projectDir),
        _ProjectFile(project.projectFile) {}

  /// The configuration files of one folder by their names in lower case.
  void checkFolder(const std::string& folder,
                   const std::unordered_map<std::string, std::string>& configFiles) {
    for (const platform::DirectoryRow& row : _FileSystem.listDirectory(folder, std::nullopt)) {
      // The min keeps the start from wrapping below zero: a name shorter than ".deploy" is
      // compared whole and fails.
      if (!EqualsIgnoreCase(std::string_view(row.name).substr(
                                row.name.size() - std::min(row.name.size(), kDeploy.size())),
                            kDeploy)) {
        continue;
      }
      // "a.config.b.config.deploy" may belong to a.config or to a.config.b.config.
      const std::string lowered = ToLower(row.name);
      // Tries each prefix that ends in ".config": here "a.config" and then "a.config.b.config".
      // For the first the configuration would be "b.config", for the second none, and either can
      // add a finding if that configuration file exists.
      for (std::size_t at = lowered.find(kConfig); at != std::string::npos;
           at = lowered.find(kConfig, at + 1)) {
        const auto config = configFiles.find(lowered.substr(0, at + kConfig.size()));
        if (config == configFiles.end()) continue;
        checkEntry(folder + row.name, row.name, config->second);
      }
    }
  }

  Findings take() { return std::move(_Warnings); }

 private:
  void checkEntry(const std::string& path, const std::string& entry,
                  const std::string& configPath) {
    // A known prefix is not enough: "web.configx.deploy" begins with "web.config" but is no
    // transform file of it, and is dropped here.
    const std::optional<std::string> configuration = ConfigurationOf(entry, FileNameOf(configPath));
    if (!configuration) return;
    // An unused file gets this one finding; its letter case is not looked at, as no publication
    // searches for it.
    if (!isPublished(*configuration)) {
      const std::string deployFile =
          FileNameOf(Deployer::calcDeployFilePath(_ProjectDir, _ProjectFile, *configuration));
      warn(path,
           "transform file \"" + entry + "\" is used by no configuration: there is no " +
               "deploy file " + deployFile,
           "unused-transform");
      return;
    }
    // Built from the configuration file's own spelling, so its letter case counts in the exact
    // comparison below.
    const std::string expected =
        FileNameOf(PathRenameExtension(configPath, ConfigDeployExtension(*configuration)));
    if (entry != expected) {
      warn(path,
           "transform file \"" + entry + "\" differs only in letter case from \"" + expected +
               "\", the name publishing looks for (" + fateOf(path, expected) + ")",
           "transform-name-case");
    }
  }

  /// Whether publishing uses the transform file `path` of another spelling
  /// than `expected`: where letter case keeps names apart, only when no file
  /// has the expected name and no other has it in other letters.
  std::string fateOf(const std::string& path, const std::string& expected) {
    platform::FileSystem& fileSystem = _FileSystem;
    if (fileSystem.namesIgnoreCase()) return "it is used";
    // Searches the folder of `path` itself, whose part up to the last backslash is kept.
    const FileInAnyCase found =
        FindFileInAnyCase(fileSystem, path.substr(0, path.rfind('\\') + 1) + expected);
    // An empty found.path never equals `path`, so the case of several candidates falls through to
    // the last message.
    if (found.path == path) return "it is used, as no file has that name";
    if (found.path) return "it is not used: \"" + expected + "\" is";
    return "it is not used: neither is any of the " + std::to_string(found.several.size()) +
           " files of that name in other letter case";
  }

  /// True when the project has a deploy file for `configuration` (none: "").
  bool isPublished(const std::string& configuration) {
    // The answer is remembered by lower-case name, so "staging" transforms in many folders cost
    // one search for the deploy file.
    const auto known = _Published.find(configuration);
    if (known != _Published.end()) return known->second;
    // A name that can not be a folder name is answered without a search; the empty name stands for
    // no configuration and skips that test.
    const bool published =
        (configuration.empty() || IsUsableFolderName(configuration)) &&
        Deployer::findDeployFile(_FileSystem, _ProjectDir, _ProjectFile, configuration)
            .path.has_value();
    _Published.emplace(configuration, published);
    return published;
  }

  // Line and column are 0 because the finding is about the file's name, not a place in it.
  void warn(const std::string& path, std::string text, std::string code) {
    _Warnings.push_back(
        {platform::ToNativePath(path), 0, 0, std::move(text), true, std::move(code)});
  }

  platform::FileSystem& _FileSystem;
  std::string _ProjectDir;
  std::string _ProjectFile;
  std::unordered_map<std::string, bool> _Published;
  Findings _Warnings;
};

}  // namespace

Findings CheckTransformFiles(const std::vector<std::string>& configFiles,
                             const CheckedProject& project) {
  // Folder (ending with \) -> the configuration files in it by lower-case name.
  std::map<std::string, std::unordered_map<std::string, std::string>> folders;
  // "C:\shop\web.config" goes to folder "C:\shop\" under the key "web.config". Paths without a
  // backslash are left out, and of two names that differ only in letter case the first is kept.
  for (const std::string& path : configFiles) {
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos) continue;
    folders[path.substr(0, slash + 1)].emplace(ToLower(path.substr(slash + 1)), path);
  }
  TransformFilesChecker checker(project);
  for (const auto& [folder, files] : folders) checker.checkFolder(folder, files);
  Findings warnings = checker.take();
  // What merging each configuration file with the transform file publishing
  // uses would meet.
  FileInAnyCaseFinder transformFiles(project.fileSystem);
  const std::string extension = ConfigDeployExtension(project.configuration);
  for (const std::string& path : configFiles) {
    const std::string expected = PathRenameExtension(path, extension);
    if (expected.empty()) continue;
    const FileInAnyCase found = transformFiles.find(expected);
    // No single file was found under the expected name, so there is no merge to check.
    if (!found.path) continue;
    Findings content = CheckTransformContent(project.fileSystem, path, *found.path);
    warnings.insert(warnings.end(), std::make_move_iterator(content.begin()),
                    std::make_move_iterator(content.end()));
  }
  return warnings;
}

}  // namespace deploycore::check
