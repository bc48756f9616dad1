// The collection phase of a target: five collectors, one per rule.

#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/host_objects.h"
#include "target/deploy_target.h"
#include "target/print_collected_files.h"
#include "target/publish_root.h"
#include "util/path_containment.h"
#include "util/path_operations.h"

namespace deploycore {

namespace {

/// The platform's name: the last folder of its destination folder.
std::string PlatformNameOf(const std::string& destinationDir) {
  return destinationDir.substr(destinationDir.rfind('\\') + 1);
}

/// The path a listed name of a deploy rule stands for (as FileCollector::addFile
/// reads it), written out even where it is too long to be formed.
std::string ListedPathOf(const std::string& name, const std::optional<std::string>& folder) {
  const std::string file = WithOneSeparator(name);
  const std::string base = WithOneSeparator(folder.value_or(""));
  const std::string combined = PathCombine(base, file);
  if (!combined.empty()) return combined;
  return IsFullyQualified(file) ? file : base + file;
}

}  // namespace

bool DeployTarget::collectFiles() {
  _Unmatched.clear();
  bool ok = collectDefault();
  ok = ok && collectInclude();
  ok = ok && collectExclude();
  ok = ok && collectAssets();
  ok = ok && collectIncludeOnce();
  if (ok && _Context.observer) {
    _Context.observer->targetCollected({_DestinationDir, name(), std::move(_Unmatched)});
    _Unmatched.clear();
  }
  return ok;
}

/// No rule collects from the publish folder: a pattern that takes in the
/// project folder would otherwise publish every destination into itself again
/// on each run, one level deeper each time.
FileCollector DeployTarget::_emptyCollector() const {
  FileCollector collector(_Context.fileSystem, _ProjectRoot, _DestinationDir);
  collector.keepOut(PublishRoot(_ProjectRoot) + "\\", _LinkedPublishRoot)
      .useWorkers(_Context.workers);
  return collector;
}

FileCollector DeployTarget::createFileCollector(const std::vector<std::string>& patterns,
                                                std::string_view rule) {
  FileCollector collector = _emptyCollector();
  for (const std::string& pattern : patterns) {
    // What addItem answers depends on this pattern alone, not on the ones before.
    if (!collector.addItem(pattern) && _Context.observer) _Unmatched.push_back({rule, pattern});
  }
  return collector;
}

void DeployTarget::_reportGaps(const FileCollector& collector) {
  const CollectionGaps& gaps = collector.getGaps();
  for (const UnreadFolder& folder : gaps.unreadFolders) {
    if (!_ReportedGaps.insert(folder.path).second) continue;
    _UnreadFolders.push_back(folder.relName);
    TellUnread(_Context, _DestinationDir, name(), folder.path, true, ActionReason::FolderUnreadable,
               folder.error, kMessageSourceFolderUnreadable);
    PrintOutLine(_Context.printer, kMessageSourceFolderUnreadable, folder.error, folder.path,
                 _Context.fileSystem.errorText(folder.error));
  }
  for (const UnnamableEntry& entry : gaps.unnamable) {
    if (_ReportedGaps.insert(entry.folder + entry.name).second) {
      TellUnread(_Context, _DestinationDir, name(), entry.folder + entry.name, false,
                 ActionReason::UnnamableEntry, 0, kMessageUnnamableEntry);
      PrintOutLine(_Context.printer, kMessageUnnamableEntry, entry.name, entry.folder);
    }
  }
}

std::optional<std::string> DeployTarget::_usableTargetDirectory() const {
  if (_TargetDirectory && IsFullyQualified(*_TargetDirectory)) return _TargetDirectory;
  return std::nullopt;
}

/// The result is that of the last add operation; an empty list from the host
/// counts as a failed step, like rule "all" on a folder without files. A
/// failed step stops the run, so it says why (messages 41, 43, 44).
bool DeployTarget::collectDefault() {
  _DefaultCollector = _emptyCollector();
  const std::optional<std::string> targetDir = _usableTargetDirectory();
  bool result = false;
  std::vector<std::string> names;
  std::optional<std::string> folder = targetDir;
  if (_DefaultDeployment == "all") {
    result = targetDir && _DefaultCollector.addFiles(*targetDir);
  } else if (_DefaultDeployment == "all-files") {
    if (_OrvRootNode) names = _OrvRootNode->getSourceFilesByTarget(_TargetName);
    for (const std::string& hostName : names) {
      const std::string name = WithOneSeparator(hostName);
      // Without a base folder only fully qualified names can be found.
      result = (targetDir || IsFullyQualified(name)) && _DefaultCollector.addFile(name, targetDir);
    }
  } else if (_DefaultDeployment == "build-result") {
    if (_OrvRootNode) names = _OrvRootNode->getBuildResultByTarget(_TargetName);
    folder = _ProjectRoot;
    for (const std::string& name : names) result = _DefaultCollector.addFile(name, _ProjectRoot);
  }
  PrintCollectedFiles(_Context.printer, _DefaultCollector, "default");
  _reportGaps(_DefaultCollector);
  if (!result) _reportDefaultFailure(names, folder);
  return result;
}

void DeployTarget::_reportDefaultFailure(const std::vector<std::string>& names,
                                         const std::optional<std::string>& folder) {
  const std::string platformName = PlatformNameOf(_DestinationDir);
  const std::string rule = _DefaultDeployment.value_or("");
  if (names.empty()) {
    PrintOutLine(_Context.printer, kMessageDeployRuleFindsNoFile, _TargetName, platformName, rule,
                 folder);
    return;
  }
  const std::string path = ListedPathOf(names.back(), folder);
  if (path.size() > kMaxPathLength) {
    PrintOutLine(_Context.printer, kMessagePathTooLong, names.back(), path, path.size(),
                 kMaxPathLength);
    return;
  }
  PrintOutLine(_Context.printer, kMessageDeployRuleFileMissing, _TargetName, platformName, path,
               rule);
}

bool DeployTarget::collectInclude() {
  _IncludeCollector = createFileCollector(_Include, "include");
  PrintCollectedFiles(_Context.printer, _IncludeCollector, "include");
  _reportGaps(_IncludeCollector);
  return true;
}

bool DeployTarget::collectExclude() {
  _ExcludeCollector = createFileCollector(_Exclude, "exclude");
  PrintCollectedFiles(_Context.printer, _ExcludeCollector, "exclude");
  _reportGaps(_ExcludeCollector);
  return true;
}

bool DeployTarget::collectAssets() {
  _AssetsCollector = _emptyCollector();
  if (_IgnoreAssets.value_or(false)) return true;
  // Without a base folder there is no assets folder to look at.
  if (const std::optional<std::string> targetDir = _usableTargetDirectory()) {
    _AssetsCollector.addItem(*targetDir + ".assets");
  }
  PrintCollectedFiles(_Context.printer, _AssetsCollector, "assets");
  _reportGaps(_AssetsCollector);
  return true;
}

bool DeployTarget::collectIncludeOnce() {
  _IncludeOnceCollection = createFileCollector(_IncludeOnce, "include-once");
  PrintCollectedFiles(_Context.printer, _IncludeOnceCollection, "include-once");
  _reportGaps(_IncludeOnceCollection);
  return true;
}

}  // namespace deploycore
