#include "deployer/deployer_driver.h"

#include <chrono>
#include <optional>
#include <thread>
#include <unordered_map>

#include "deployer/folder_name.h"
#include "destination/destination_cleaner.h"
#include "destination/platform_destination.h"
#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/cancellation.h"
#include "platform/file_system.h"
#include "platform/host_objects.h"
#include "platform/native_path.h"
#include "platform/project_folder.h"
#include "platform/xml/xml_node.h"
#include "target/deploy_file_schema.h"
#include "target/deploy_target.h"
#include "util/file_helpers.h"
#include "util/parallel_slices.h"
#include "util/text.h"

namespace deploycore {

std::shared_ptr<StdOutPrinter> Deployer::_Printer;

namespace {

using Destinations = std::vector<std::unique_ptr<PlatformDestination>>;

std::string ConfigurationLabel(const std::string& configuration) {
  return IsEmptyValue(std::string_view(configuration)) ? std::string("default") : configuration;
}

/// The configuration name becomes part of the deploy file's name and a
/// folder name below .deploy: one that is no single folder name (..\x, a/b)
/// would lead elsewhere, so it is refused before any path is made of it.
/// An empty or blank name is the default configuration.
bool ConfigurationIsUsable(StdOutPrinter& printer, const std::string& lowered,
                           const std::string& asPassed) {
  if (IsEmptyValue(std::string_view(lowered)) || IsUsableFolderName(lowered)) return true;
  PrintOutLine(printer, kMessageBadConfigurationName, asPassed);
  return false;
}

/// The platform names become folder names below .deploy; one that would put
/// the destination elsewhere is reported (first one only) before any folder
/// is made. A platform without a name stops the run where its destination
/// would be made (message 42).
bool PlatformNamesAreUsable(StdOutPrinter& printer,
                            const std::vector<platform::XmlNode*>& platforms) {
  for (const platform::XmlNode* platformNode : platforms) {
    const std::optional<std::string> name = ReadAttribute(platformNode, kPlatformName);
    if (name && !IsUsableFolderName(*name)) {
      PrintOutLine(printer, kMessageBadPlatformName, *name);
      return false;
    }
  }
  return true;
}

/// Platforms of one name publish into one folder; each cleanup must keep what
/// the others plan. Where the file system keeps letter case apart, site and
/// Site are two folders, each cleaned against its own plan. For each
/// platform, the first of its name (found by name: a deploy file may hold
/// thousands of platforms).
std::vector<std::size_t> FirstOfSameName(const std::vector<platform::XmlNode*>& platforms,
                                         std::size_t count, bool namesIgnoreCase) {
  std::unordered_map<std::string, std::size_t> firstOfName;
  std::vector<std::size_t> first(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = ReadAttribute(platforms[i], kPlatformName).value_or("");
    first[i] = firstOfName.emplace(namesIgnoreCase ? ToLower(name) : name, i).first->second;
  }
  return first;
}

/// The cleanup phase. What the destinations of one folder keep is worked out
/// once, when the first of them cleans, and handed to each of them.
bool CleanDestinations(const PublishContext& context, Destinations& destinations,
                       const std::vector<std::size_t>& firstOfName) {
  std::unordered_map<std::size_t, std::vector<std::size_t>> fellows;
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    if (firstOfName[i] != i) fellows[firstOfName[i]].push_back(i);
  }
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    const auto found = fellows.find(i);
    if (found != fellows.end()) {
      std::vector<std::size_t> members{i};
      members.insert(members.end(), found->second.begin(), found->second.end());
      std::vector<const DeployTarget*> targets;
      for (const std::size_t member : members) {
        for (const auto& target : destinations[member]->getTargets())
          targets.push_back(target.get());
      }
      const auto cleanup =
          std::make_shared<FolderCleanup>(context, std::move(targets), ExecutorOf(context));
      for (const std::size_t member : members) destinations[member]->cleanAlong(cleanup);
    }
    if (!destinations[i]->cleanDestination()) return false;
  }
  return true;
}

/// How long a run that waits for another one sleeps between two tries of the
/// lock: short beside a publish, long beside a try.
constexpr auto kLockRetryPause = std::chrono::milliseconds(50);

/// Takes the lock of the configuration's folder: the file
/// `.deploy\<configuration>.lock` beside it, where no platform's cleanup
/// reaches it. While another process holds it, waits (and says so once) or,
/// without `wait`, stops. False when the run must stop: the lock is held
/// elsewhere and not waited for, it can not be opened, or an interrupt came
/// while waiting.
bool LockConfigurationFolder(const PublishContext& context, const std::string& projectDir,
                             const std::string& configuration, bool wait,
                             std::unique_ptr<platform::FileLock>& lock) {
  const std::string root = Deployer::publishRoot(projectDir);
  if (!Deployer::createNonExistingFolder(context.fileSystem, context.printer, root,
                                         Deployer::LinkedFolder::Accepted)) {
    return false;
  }
  const std::string folder =
      root + "\\" +
      (IsEmptyValue(std::string_view(configuration)) ? std::string("default") : configuration);
  const std::string lockFile = folder + ".lock";
  bool busy = false;
  bool said = false;
  for (;;) {
    lock = context.fileSystem.tryLockFile(lockFile, busy);
    if (lock) return true;
    if (!busy) {
      const std::uint32_t code = context.fileSystem.lastError();
      PrintOutLine(context.printer, kMessageLockFailed, code, lockFile,
                   context.fileSystem.errorText(code));
      return false;
    }
    if (!wait) {
      PrintOutLine(context.printer, kMessageOtherRunPublishing, folder);
      return false;
    }
    if (!said) {
      PrintOutLine(context.printer, kMessageWaitingForOtherRun, folder);
      said = true;
    }
    if (platform::CancelRequested()) return false;
    std::this_thread::sleep_for(kLockRetryPause);
  }
}

/// Builds one platform destination per platform; false (no phase may run)
/// when a destination folder cannot be made. The first destination to be
/// made takes the lock of the configuration's folder first.
bool CreateDestinations(const PublishContext& context, const std::string& projectDir,
                        const std::string& deployFilePath,
                        const std::vector<platform::XmlNode*>& platforms,
                        platform::ProjectModel* projectModel, const std::string& configuration,
                        bool waitForOtherRuns, std::unique_ptr<platform::FileLock>& lock,
                        Destinations& destinations, std::vector<platform::Confinement>& confined) {
  // The publish folder is taken as it is reached (it may be the user's link
  // to a folder elsewhere); below it no link is followed. Confined before
  // the folders below it are made, or as soon as it is made.
  const std::string publishRoot = Deployer::publishRoot(projectDir);
  bool rootConfined = false;
  const auto confineRoot = [&] {
    if (rootConfined || !IsFolderAt(context.fileSystem, publishRoot, true)) return;
    confined.push_back(context.fileSystem.confine(publishRoot));
    rootConfined = true;
  };
  confineRoot();
  int number = 0;
  for (const platform::XmlNode* platformNode : platforms) {
    ++number;
    const std::vector<platform::XmlNode*> targets =
        ChildElements(*platformNode, DeployElement::Target);
    if (targets.empty())
      Deployer::deployfileIsUnexpectedXml(
          context.printer,
          std::string(kNoTargetElementText) + platform::ToHostText(deployFilePath));
    const std::optional<std::string> name = ReadAttribute(platformNode, kPlatformName);
    if (!name) {
      // Named by its place, the only thing that tells it from the others.
      PrintOutLine(context.printer, kMessagePlatformWithoutName, number, deployFilePath);
      return false;
    }
    if (!lock &&
        !LockConfigurationFolder(context, projectDir, configuration, waitForOtherRuns, lock)) {
      return false;
    }
    const std::optional<std::string> destinationDir = Deployer::ensureDestinationFolder(
        context.fileSystem, context.printer, projectDir, configuration, name);
    confineRoot();
    if (!destinationDir) return false;
    destinations.push_back(std::make_unique<PlatformDestination>(
        context, projectDir, targets, projectModel, configuration, *destinationDir));
  }
  return true;
}

/// A phase whose first false answer skips the remaining destinations.
template <typename Phase>
bool AllSucceed(Destinations& destinations, Phase phase) {
  bool ok = true;
  for (auto& destination : destinations) {
    if (!ok) break;
    ok = phase(*destination);
  }
  return ok;
}

/// An interrupt ends the run between phases. A walk that it stopped found
/// only part of the files, so no cleanup may follow it: what it did not
/// find would be deleted.
bool RunPhases(const PublishContext& context, Destinations& destinations,
               const std::vector<std::size_t>& firstOfName) {
  StdOutPrinter& printer = context.printer;
  if (platform::CancelRequested()) return false;
  PrintDebugLine(printer, kMessageAppliesConfiguration);
  if (!AllSucceed(destinations, [](PlatformDestination& d) { return d.setup(); })) return false;
  PrintDebugLine(printer, kMessageCollectsFiles);
  if (!AllSucceed(destinations, [](PlatformDestination& d) { return d.collectFiles(); })) {
    return false;
  }
  if (platform::CancelRequested()) return false;
  PrintDebugLine(printer, kMessagePlanExecution);
  for (auto& destination : destinations) destination->prepare();
  if (platform::CancelRequested()) return false;
  PrintOutLine(printer, kMessageCleanup);
  if (!CleanDestinations(context, destinations, firstOfName)) return false;
  if (platform::CancelRequested()) return false;
  PrintOutLine(printer, kMessageCopyingAllFiles);
  for (auto& destination : destinations) destination->copyFiles();
  return !platform::CancelRequested();
}

/// The `Platform` elements of the deploy file `path`; absent, after saying
/// why, when it has no `Deploy` element, no `Platform` element, or a
/// platform whose name would put its destination elsewhere.
std::optional<std::vector<platform::XmlNode*>> PlatformsOf(StdOutPrinter& printer,
                                                           const platform::XmlNode& document,
                                                           const std::string& path) {
  const std::vector<platform::XmlNode*> deploy = ChildElements(document, DeployElement::Deploy);
  if (deploy.empty()) {
    Deployer::deployfileIsUnexpectedXml(
        printer, std::string(kNoDeployElementText) + platform::ToHostText(path));
    return std::nullopt;
  }
  std::vector<platform::XmlNode*> platforms =
      ChildElements(*deploy.front(), DeployElement::Platform);
  if (platforms.empty()) {
    Deployer::deployfileIsUnexpectedXml(
        printer, std::string(kNoPlatformElementText) + platform::ToHostText(path));
    return std::nullopt;
  }
  if (!PlatformNamesAreUsable(printer, platforms)) return std::nullopt;
  return platforms;
}

/// Makes a destination per platform and runs the phases over them.
bool PublishPlatforms(const PublishContext& context, const std::string& projectDir,
                      const std::string& deployFilePath,
                      const std::vector<platform::XmlNode*>& platforms,
                      platform::ProjectModel* projectModel, const std::string& configuration,
                      bool waitForOtherRuns) {
  platform::FileSystem& fileSystem = context.fileSystem;
  // Below the project folder no link is followed for the length of the run,
  // whatever another program puts in place of a folder meanwhile. Declared
  // first, so released last: after every destination is done with (the
  // lock too).
  std::vector<platform::Confinement> confined{fileSystem.confine(projectDir)};
  // The run's threads, made once for every phase and destination (unless the
  // caller hands its own): each phase starting and joining threads of its own
  // cost a no-op publish of a large tree most of its time. Declared before the
  // destinations, which use it to the end.
  std::optional<ParallelSlices> ownExecutor;
  PublishContext runContext = context;
  if (runContext.executor == nullptr) runContext.executor = &ownExecutor.emplace(context.workers);
  std::unique_ptr<platform::FileLock> lock;
  Destinations destinations;
  if (!CreateDestinations(runContext, projectDir, deployFilePath, platforms, projectModel,
                          configuration, waitForOtherRuns, lock, destinations, confined)) {
    return false;
  }
  return RunPhases(runContext, destinations,
                   FirstOfSameName(platforms, destinations.size(), fileSystem.namesIgnoreCase()));
}

/// Hands every target name to the host; the first false answer ends it.
template <typename Ask>
bool AskHostForEveryTarget(platform::FileSystem& fileSystem, StdOutPrinter& printer,
                           const std::string& projectDir, const std::string& projectFile,
                           const std::string& configuration, Ask ask) {
  const std::string lowered = ToLower(configuration);
  if (!ConfigurationIsUsable(printer, lowered, configuration)) return false;
  const std::optional<std::string> folder =
      Deployer::usableProjectFolder(fileSystem, printer, projectDir, projectFile);
  if (!folder) return false;
  const auto names = Deployer::getTargetNames(fileSystem, *folder, projectFile, lowered);
  for (const auto& name : names) {
    if (!ask(name)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> Deployer::usableProjectFolder(platform::FileSystem& fileSystem,
                                                         StdOutPrinter& printer,
                                                         const std::string& projectDir,
                                                         const std::string& projectFile) {
  if (IsEmptyValue(std::string_view(projectDir))) {
    PrintOutLine(printer, kMessageNoProjectFolder, projectFile);
    return std::nullopt;
  }
  std::string folder = projectDir;
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  const platform::FileAttributes attributes = fileSystem.attributes(folder);
  if (!attributes.exists()) {
    // A folder that does not exist holds no deploy file: a project not set
    // up for publishing, which is nothing to say.
    const std::uint32_t code = fileSystem.lastError();
    if (platform::IsNotFoundError(code)) return folder;
    PrintOutLine(printer, kMessageProjectFolderUnreadable, code, folder,
                 fileSystem.errorText(code));
    return std::nullopt;
  }
  if (!attributes.isFolder()) {
    PrintOutLine(printer, kMessageProjectFolderIsAFile, projectDir);
    return std::nullopt;
  }
  return folder;
}

bool Deployer::run(const PublishContext& context, const std::string& hostProjectDir,
                   const std::string& projectFile, platform::ProjectModel* projectModel,
                   const std::string& configuration, bool waitForOtherRuns) {
  platform::FileSystem& fileSystem = context.fileSystem;
  StdOutPrinter& printer = context.printer;
  const std::string lowered = ToLower(configuration);
  if (!ConfigurationIsUsable(printer, lowered, configuration)) return false;
  const std::optional<std::string> usableDir =
      usableProjectFolder(fileSystem, printer, hostProjectDir, projectFile);
  if (!usableDir) return false;
  const std::string& projectDir = *usableDir;
  const FileInAnyCase deployFile = findDeployFile(fileSystem, projectDir, projectFile, lowered);
  if (!deployFile.path) {
    // No deploy file is a project not set up for publishing: nothing to say.
    if (!deployFile.several.empty()) {
      PrintOutLine(printer, kMessageSeveralInOtherCase,
                   calcDeployFilePath(projectDir, projectFile, lowered),
                   JoinedNames(deployFile.several));
    }
    return false;
  }
  const std::string& path = *deployFile.path;
  std::string error;
  const std::shared_ptr<platform::XmlNode> document = readDeployFile(fileSystem, path, &error);
  if (!document) {
    PrintOutLine(printer, kMessageDeployFileUnreadable, path, error);
    return false;
  }
  PrintOutLine(printer, kMessagePublishStarted, projectFile, ConfigurationLabel(lowered));
  PrintDebugLine(printer, kMessageVerifies, path);

  const std::optional<std::vector<platform::XmlNode*>> platforms =
      PlatformsOf(printer, *document, path);
  if (!platforms) return false;
  return PublishPlatforms(context, projectDir, path, *platforms, projectModel, lowered,
                          waitForOtherRuns);
}

bool Deployer::prepare(platform::FileSystem& fileSystem, StdOutPrinter& printer,
                       const std::string& projectDir, const std::string& projectFile,
                       platform::DeploymentHost* host, const std::string& configuration) {
  if (host == nullptr) return false;
  return AskHostForEveryTarget(fileSystem, printer, projectDir, projectFile, configuration,
                               [host](const auto& name) { return host->prepareDeployment(name); });
}

bool Deployer::finalize(platform::FileSystem& fileSystem, StdOutPrinter& printer,
                        const std::string& projectDir, const std::string& projectFile,
                        platform::DeploymentHost* host, const std::string& configuration) {
  if (host == nullptr) return false;
  return AskHostForEveryTarget(fileSystem, printer, projectDir, projectFile, configuration,
                               [host](const auto& name) { return host->finalizeDeployment(name); });
}

// The class-level printer is kept for the host (its getPrinter and
// setPrinter); the C interface sets it and hands each run its printer.
void Deployer::setPrinter(std::shared_ptr<platform::HostPrinter> hostPrinter) {
  _Printer = std::make_shared<StdOutPrinter>(std::move(hostPrinter));
}

StdOutPrinter* Deployer::getPrinter() { return _Printer.get(); }

std::shared_ptr<StdOutPrinter> Deployer::Printer() { return _Printer; }

void Deployer::deployfileIsUnexpectedXml(StdOutPrinter& printer, const std::string& text) {
  printer.outLine(text);
}

}  // namespace deploycore
