// The collection phase of a target: five collectors, one per rule.

#include <memory>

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
    _Context.observer->targetCollected({_DestinationDir, getName(), std::move(_Unmatched)});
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
      .useExecutor(ExecutorOf(_Context));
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

std::optional<std::string> DeployTarget::_usableTargetDirectory() const {
  if (_TargetDirectory && IsFullyQualified(*_TargetDirectory)) return _TargetDirectory;
  return std::nullopt;
}

/// The result is that of the last add operation; an empty list from the host
/// counts as a failed step, like rule "all" on a folder without files. A
/// failed step stops the run, so it says why (messages 43, 44); a last file
/// that fails for a reason of its own (its path too long, or refused by the
/// system) is said (messages 41, 37) and the rule goes on without it.
bool DeployTarget::collectDefault() {
  _DefaultCollector = _emptyCollector();
  _Gaps.forgetMissingBuildResults();
  const std::optional<std::string> targetDir = _usableTargetDirectory();
  bool result = false;
  bool refused = false;
  std::vector<std::string> names;
  // The names the rule's answer came from: `names`, or a listing's.
  std::shared_ptr<const platform::SourceListing> listing;
  const std::vector<std::string>* listed = &names;
  std::optional<std::string> folder = targetDir;
  // Whether the add left a gap: the system refused to read the file's place.
  const auto add = [this, &refused](const std::string& name, const std::optional<std::string>& in) {
    const std::size_t gaps = _DefaultCollector.getGaps().unreadFolders.size();
    const bool added = _DefaultCollector.addFile(name, in);
    refused = _DefaultCollector.getGaps().unreadFolders.size() > gaps;
    return added;
  };
  if (_DefaultDeployment == "all") {
    result = targetDir && _DefaultCollector.addFiles(*targetDir);
  } else if (_DefaultDeployment == "all-files") {
    // The command's own model hands the rows its walk read along with the
    // names, so that no listed file is looked up again.
    if (_OrvRootNode && targetDir) listing = _OrvRootNode->getSourceListingByTarget(_TargetName);
    if (listing) {
      listed = &listing->names;
      result = _DefaultCollector.addListedEntries(*listing, targetDir, refused);
    } else {
      if (_OrvRootNode) names = _OrvRootNode->getSourceFilesByTarget(_TargetName);
      if (targetDir) {
        result = _DefaultCollector.addListedFiles(names, targetDir, refused);
      } else {
        for (const std::string& hostName : names) {
          // Without a base folder only fully qualified names can be found.
          const std::string name = WithOneSeparator(hostName);
          refused = false;
          result = IsFullyQualified(name) && add(name, targetDir);
        }
      }
    }
  } else if (_DefaultDeployment == "build-result") {
    if (_OrvRootNode) names = _OrvRootNode->getBuildResultByTarget(_TargetName);
    folder = _ProjectRoot;
    for (std::size_t i = 0; i < names.size(); ++i) {
      result = add(names[i], _ProjectRoot);
      // A missing last one stops the run (message 44); one the system
      // refused has said so already.
      if (!result && !refused && i + 1 < names.size()) _keepMissingBuildResult(names[i]);
    }
  }
  PrintCollectedFiles(_Context.printer, _DefaultCollector, "default");
  _Gaps.report(_DefaultCollector, getName());
  if (!result) result = _reportDefaultFailure(*listed, folder, refused);
  return result;
}

/// A build that left out one of its results is broken: publishing what is
/// left must not take the published copy away.
void DeployTarget::_keepMissingBuildResult(const std::string& name) {
  const std::string path = ListedPathOf(name, _ProjectRoot);
  const std::string folder = RemoveFileName(path);
  const std::string relativeFolder = PathRelativePathTo(_ProjectRoot, true, folder, true);
  _Gaps.missingBuildResult(
      path,
      relativeFolder.empty()
          ? std::nullopt
          : std::optional<std::string>(relativeFolder + path.substr(folder.size())),
      _TargetName, PlatformNameOf(_DestinationDir));
}

bool DeployTarget::_reportDefaultFailure(const std::vector<std::string>& names,
                                         const std::optional<std::string>& folder, bool refused) {
  const std::string platformName = PlatformNameOf(_DestinationDir);
  const std::string rule = _DefaultDeployment.value_or("");
  if (names.empty()) {
    PrintOutLine(_Context.printer, kMessageDeployRuleFindsNoFile, _TargetName, platformName, rule,
                 folder);
    return false;
  }
  if (refused) return true;
  const std::string path = ListedPathOf(names.back(), folder);
  if (path.size() > kMaxPathLength) {
    PrintOutLine(_Context.printer, kMessagePathTooLong, names.back(), path, path.size(),
                 kMaxPathLength);
    return true;
  }
  PrintOutLine(_Context.printer, kMessageDeployRuleFileMissing, _TargetName, platformName, path,
               rule);
  return false;
}

bool DeployTarget::collectInclude() {
  _IncludeCollector = createFileCollector(_Include, "include");
  PrintCollectedFiles(_Context.printer, _IncludeCollector, "include");
  _Gaps.report(_IncludeCollector, getName());
  return true;
}

bool DeployTarget::collectExclude() {
  _ExcludeCollector = createFileCollector(_Exclude, "exclude");
  PrintCollectedFiles(_Context.printer, _ExcludeCollector, "exclude");
  _Gaps.report(_ExcludeCollector, getName());
  return true;
}

bool DeployTarget::collectAssets() {
  _AssetsCollector = _emptyCollector();
  if (_IgnoreAssets.value_or(false)) return true;
  // Without a base folder there is no assets folder to look at.
  if (const std::optional<std::string> targetDir = _usableTargetDirectory()) {
    _AssetsCollector.addNamed(*targetDir + ".assets");
  }
  PrintCollectedFiles(_Context.printer, _AssetsCollector, "assets");
  _Gaps.report(_AssetsCollector, getName());
  return true;
}

bool DeployTarget::collectIncludeOnce() {
  _IncludeOnceCollection = createFileCollector(_IncludeOnce, "include-once");
  PrintCollectedFiles(_Context.printer, _IncludeOnceCollection, "include-once");
  _Gaps.report(_IncludeOnceCollection, getName());
  return true;
}

}  // namespace deploycore
