#pragma once

// Helpers shared by the tests of targets and platform destinations: a project
// model, and a project on a temporary folder with its destination folder and
// one platform destination over it, printing to a recording printer.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "destination/platform_destination.h"
#include "messages/create_message.h"
#include "messages/recording_printer_test_support.h"
#include "platform/file_system.h"
#include "platform/host_objects.h"
#include "platform/native_path.h"
#include "platform/testing/case_folding_file_system.h"
#include "platform/testing/switchable_file_system.h"
#include "platform/testing/temp_folder.h"
#include "platform/xml/xml_node.h"
#include "target/deploy_target.h"
#include "target/publish_context.h"
#include "util/ordered_work.h"
#include "util/text.h"

namespace deploycore {

/// Reaches the parts of a target that it keeps to itself.
struct DeployTargetTestAccess {
  static const std::optional<std::string>& targetName(const DeployTarget& t) {
    return t._TargetName;
  }
  static const std::optional<std::string>& defaultDeployment(const DeployTarget& t) {
    return t._DefaultDeployment;
  }
  static const std::vector<std::string>& include(const DeployTarget& t) { return t._Include; }
  static const std::vector<std::string>& exclude(const DeployTarget& t) { return t._Exclude; }
  static const std::vector<std::string>& includeOnce(const DeployTarget& t) {
    return t._IncludeOnce;
  }
  static std::optional<bool> ignoreAssets(const DeployTarget& t) { return t._IgnoreAssets; }
  static const std::optional<std::string>& targetDirectory(const DeployTarget& t) {
    return t._TargetDirectory;
  }
  static const std::string& configDeployExtension(const DeployTarget& t) {
    return t._ConfigDeployExtension;
  }
  static const FileCollector& collector(const DeployTarget& t, std::string_view rule) {
    if (rule == "default") return t._DefaultCollector;
    if (rule == "include") return t._IncludeCollector;
    if (rule == "exclude") return t._ExcludeCollector;
    if (rule == "assets") return t._AssetsCollector;
    return t._IncludeOnceCollection;
  }
  static const FileList& blackList(const DeployTarget& t) { return t._BlackList; }
};

/// Reaches the parts of a platform destination that it keeps to itself.
struct PlatformDestinationTestAccess {
  static DeployTarget& target(PlatformDestination& d, std::size_t index) {
    return *d._DeployTargets.at(index);
  }
  static std::size_t targetCount(const PlatformDestination& d) { return d._DeployTargets.size(); }
  static void checkTimeStamp(PlatformDestination& d, DeployTarget& t) { d._checkTimeStamp(t); }
  static bool copyDeployTarget(PlatformDestination& d, DeployTarget& t) {
    OrderedWork work(1);
    return d._copyDeployTarget(t, work);
  }
};

namespace testing_support {

/// A project model answering from tables; records the names it was asked for.
class TestProjectModel : public platform::ProjectModel {
 public:
  std::map<std::string, std::optional<std::string>> baseDirs;
  std::map<std::string, std::vector<std::string>> sourceFiles;
  std::map<std::string, std::vector<std::string>> buildResults;
  std::vector<std::optional<std::string>> askedBaseDir;

  std::optional<std::string> getTargetBaseDirByTarget(
      const std::optional<std::string>& target) override {
    askedBaseDir.push_back(target);
    if (!target) return std::nullopt;
    const auto found = baseDirs.find(*target);
    return found == baseDirs.end() ? std::nullopt : found->second;
  }
  std::vector<std::string> getSourceFilesByTarget(
      const std::optional<std::string>& target) override {
    return target && sourceFiles.count(*target) ? sourceFiles[*target] : std::vector<std::string>();
  }
  std::vector<std::string> getBuildResultByTarget(
      const std::optional<std::string>& target) override {
    return target && buildResults.count(*target) ? buildResults[*target]
                                                 : std::vector<std::string>();
  }
};

/// The `Target` elements of the first `Platform` of a deploy document.
struct DeployDocument {
  std::shared_ptr<platform::XmlNode> document;
  std::vector<platform::XmlNode*> targets;

  explicit DeployDocument(std::string_view text) {
    platform::XmlParseResult parsed = platform::XmlSimpleParser(text);
    EXPECT_TRUE(parsed) << parsed.error;
    document = parsed.document;
    if (!document) return;
    for (platform::XmlNode* deploy : document->findChildren("Deploy")) {
      for (platform::XmlNode* platform : deploy->findChildren("Platform")) {
        targets = platform->findChildren("Target");
        return;
      }
    }
  }
};

/// A deploy document of one platform holding the given `Target` elements.
inline std::string DeployXml(std::string_view targets) {
  return "<Deploy><Platform name=\"win32\">" + std::string(targets) + "</Platform></Deploy>";
}

/// A project on a temporary folder: the project folder proj\ (so that a test
/// can name places beside it), its destination folder
/// proj\.deploy\<configuration>\win32, a project model, a recording printer.
class PipelineTest : public ::testing::Test {
 protected:
  platform::testing::TempFolder folder;
  RecordingPrinter printer;
  /// The library's printer: it prints to the recording one.
  StdOutPrinter& libraryPrinter = printer.printer();
  /// The file system the pipeline works on: the native one unless the test
  /// calls foldCase(); a test puts a recording or fault-injecting one in its
  /// place for a step with fileSystem.use(...).
  platform::testing::SwitchableFileSystem fileSystem{platform::NativeFileSystem()};
  platform::testing::CaseFoldingFileSystem caseFolding{platform::NativeFileSystem()};
  PublishContext context{fileSystem, libraryPrinter};
  TestProjectModel model;
  std::unique_ptr<DeployDocument> deployDocument;
  std::unique_ptr<PlatformDestination> destination;

  /// From now on names are found in any letter case, as on Windows (call it
  /// before makeDestination).
  void foldCase() { fileSystem.switchTo(caseFolding); }
  /// A name below the project folder, for the TempFolder helpers.
  static std::string inProject(std::string_view name) { return "proj\\" + std::string(name); }
  /// A name below the destination folder, for the TempFolder helpers.
  static std::string inDestination(std::string_view name,
                                   std::string_view configuration = "default") {
    return inProject(".deploy\\" + std::string(configuration) + "\\win32\\" + std::string(name));
  }
  std::string projectDir() const { return folder.pathOf("proj\\"); }
  /// The full path of a name below the project folder.
  std::string projectPath(std::string_view name) const { return folder.pathOf(inProject(name)); }
  std::string destinationDir(std::string_view configuration = "default") const {
    return projectPath(".deploy\\" + std::string(configuration) + "\\win32");
  }
  /// The full path of a name below the destination folder.
  std::string destinationPath(std::string_view name) const {
    return destinationDir() + "\\" + std::string(name);
  }
  bool writeProjectFile(std::string_view name, std::string_view content = "x") const {
    return folder.writeFile(inProject(name), content);
  }

  /// Makes the destination folder and the platform destination over it.
  PlatformDestination& makeDestination(std::string_view targets,
                                       const std::string& configuration = "") {
    const std::string label =
        IsEmptyValue(std::string_view(configuration)) ? "default" : configuration;
    EXPECT_TRUE(folder.makeFolder(inProject(".deploy\\" + label + "\\win32")));
    deployDocument = std::make_unique<DeployDocument>(DeployXml(targets));
    destination =
        std::make_unique<PlatformDestination>(context, projectDir(), deployDocument->targets,
                                              &model, configuration, destinationDir(label));
    return *destination;
  }
  DeployTarget& target(std::size_t index = 0) {
    return PlatformDestinationTestAccess::target(*destination, index);
  }
  /// The relative names an entry sequence holds, in order.
  static std::vector<std::string> RelNames(const FileItems& entries) {
    std::vector<std::string> names;
    for (const FileItemPtr& entry : entries) names.push_back(entry->RelName());
    return names;
  }
  static std::vector<std::string> RelNames(const FileList& list) {
    return RelNames(list.getFiles());
  }
  /// Runs every phase up to and including the copy, as the driver does.
  bool runAllPhases() {
    if (!destination->setup() || !destination->collectFiles()) return false;
    destination->prepare();
    if (!destination->cleanDestination()) return false;
    destination->copyFiles();
    return true;
  }
};

}  // namespace testing_support
}  // namespace deploycore
