#include "check/rules_check.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "deployer/deployer_driver.h"
#include "deployer/folder_name.h"
#include "files/file_collector.h"
#include "files/file_item.h"
#include "messages/std_out_printer.h"
#include "platform/cancellation.h"
#include "platform/host_objects.h"
#include "platform/native_path.h"
#include "platform/xml/xml_node.h"
#include "platform/xml/xml_source_map.h"
#include "target/action_observer.h"
#include "target/deploy_file_schema.h"
#include "target/deploy_target.h"
#include "target/destination_place.h"
#include "target/publish_context.h"
#include "target/target_rules.h"
#include "util/parallel_slices.h"
#include "util/path_containment.h"
#include "util/path_operations.h"
#include "util/split_string.h"
#include "util/text.h"
#include "util/worker_pool.h"

namespace deploycore::check {

namespace {

/// The printer of the targets the check collects and plans: a failure the
/// collection or the plan tells comes with one out line, which the finding
/// quotes; nothing reaches a host.
class FailureLines {
 public:
  FailureLines() : _Keeper(std::make_shared<Keeper>()), _Printer(_Keeper) {}

  StdOutPrinter& printer() { return _Printer; }

  /// The out lines printed since the last call, one text per line.
  std::vector<std::string> take() { return std::exchange(_Keeper->lines, {}); }

 private:
  struct Keeper : platform::HostPrinter {
    bool takes(Level level) const override { return level == Level::out; }
    void print(Level, const std::string& text) override {
      std::string_view line = text;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
      lines.emplace_back(line);
    }
    std::vector<std::string> lines;
  };

  std::shared_ptr<Keeper> _Keeper;
  StdOutPrinter _Printer;
};

/// Keeps what the library's targets tell of the files they could not take:
/// each such failure comes with one out line.
class FailureKeeper : public ActionObserver {
 public:
  void targetPlanned(const TargetPlan&) override {}
  void fileHandled(const FileEvent& event) override {
    if (event.action == FileAction::Failed) reasons.push_back(event.reason);
  }
  /// The patterns that a collection found matching nothing, by rule.
  void targetCollected(const TargetCollection& collection) override {
    collected.emplace();
    for (const UnmatchedPattern& pattern : collection.unmatched) {
      collected->emplace_back(std::string(pattern.rule), std::string(pattern.pattern));
    }
  }
  std::vector<ActionReason> reasons;
  /// Those of the last collection that got through every rule.
  std::optional<std::vector<std::pair<std::string, std::string>>> collected;
};

/// The code of a failure the collection or the plan tells.
const char* FailureCode(ActionReason reason) {
  switch (reason) {
    case ActionReason::NameDiffersInCase:
      return "name-differs-in-case";
    case ActionReason::UnnamableEntry:
      return "backslash-name";
    case ActionReason::FolderUnreadable:
      return "unreadable-folder";
    default:
      return "publish-failure";
  }
}

/// The places of the library's nodes: the tree and the map list the same
/// elements in the same (document) order.
class Places {
 public:
  Places(const platform::XmlNode& document, const platform::XmlSourceMap& map) {
    std::vector<const platform::XmlNode*> open{&document};
    std::size_t index = 0;
    while (!open.empty()) {
      const platform::XmlNode* node = open.back();
      open.pop_back();
      if (node != &document) {
        if (index >= map.elements.size() || map.elements[index].name != node->getName()) {
          _Elements.clear();  // not the same text: no places rather than wrong ones
          return;
        }
        _Elements.emplace(node, &map.elements[index++]);
      }
      const std::vector<platform::XmlNode*> children = node->getChilds();
      open.insert(open.end(), children.rbegin(), children.rend());
    }
  }

  platform::XmlSourcePosition of(const platform::XmlNode& node) const {
    const auto found = _Elements.find(&node);
    return found == _Elements.end() ? platform::XmlSourcePosition{} : found->second->position;
  }

  /// The attribute the library's lookup finds: the first of that name, in any
  /// letter case or exactly; else the element.
  platform::XmlSourcePosition of(const platform::XmlNode& node,
                                 const DeployFileName& attribute) const {
    const auto found = _Elements.find(&node);
    if (found == _Elements.end()) return {};
    for (const platform::XmlSourceAttribute& written : found->second->attributes) {
      if (attribute.matches(written.name)) {
        return written.position;
      }
    }
    return found->second->position;
  }

 private:
  std::unordered_map<const platform::XmlNode*, const platform::XmlSourceElement*> _Elements;
};

class RulesChecker {
 public:
  RulesChecker(const platform::XmlNode& document, const platform::XmlSourceMap& map,
               const CheckedProject& project, const TargetFiles& files)
      : _Places(document, map),
        _File(project.shownDeployFile),
        _ProjectDir(project.projectDir),
        _Configuration(project.configuration),
        _Model(project.model),
        _Files(files),
        _Executor(project.workers),
        _Context{project.fileSystem, _FailureLines.printer(), &_Failures, project.workers,
                 &_Executor} {}

  RulesCheck check(const platform::XmlNode& document) {
    const std::vector<platform::XmlNode*> deploy = ChildElements(document, DeployElement::Deploy);
    if (deploy.empty()) return std::move(_Result);  // the unknown document element is reported
    const std::vector<platform::XmlNode*> platforms =
        ChildElements(*deploy.front(), DeployElement::Platform);
    // What a run found stands for the files only when it covers every target.
    if (_Files.from == TargetFiles::From::Run &&
        (_Files.found == nullptr || _Files.found->size() != TargetCount(platforms))) {
      _Files = TargetFiles::Walked();
    }
    if (platforms.empty()) {
      warn(_Places.of(*deploy.front()), "Deploy has no Platform; publishing stops", "no-platform",
           Severity::Error);
    }
    for (const platform::XmlNode* platformNode : platforms) checkPlatform(*platformNode);
    return std::move(_Result);
  }

 private:
  void checkPlatform(const platform::XmlNode& platformNode) {
    const std::optional<std::string> name = ReadAttribute(&platformNode, kPlatformName);
    if (!name) {
      warn(_Places.of(platformNode), "Platform has no attribute \"name\"; publishing stops",
           "platform-without-name", Severity::Error);
    } else if (!IsUsableFolderName(*name)) {
      warn(_Places.of(platformNode, kPlatformName),
           "the platform name \"" + *name + "\" can not be used as a folder name; publishing stops",
           "bad-platform-name", Severity::Error);
    }
    const std::vector<platform::XmlNode*> targets =
        ChildElements(platformNode, DeployElement::Target);
    if (targets.empty()) {
      warn(_Places.of(platformNode),
           "platform \"" + name.value_or("") +
               "\" has no target; publishing it empties its "
               "destination folder",
           "platform-without-targets", Severity::Warning);
    }
    const bool usable = name && IsUsableFolderName(*name);
    const std::string destinationDir = Deployer::publishRoot(_ProjectDir) + "\\" +
                                       (_Configuration.empty() ? "default" : _Configuration) +
                                       (usable ? "\\" + *name : std::string());
    for (platform::XmlNode* target : targets) checkTarget(*target, destinationDir);
  }

  void checkTarget(platform::XmlNode& targetNode, const std::string& destinationDir) {
    const TargetFindings* found =
        _Files.from == TargetFiles::From::Run ? &(*_Files.found)[_Targets] : nullptr;
    ++_Targets;
    // Walking, the patterns are judged by the target's own collection below
    // (their warnings go here, before the target's own).
    const std::size_t patternsAt = _Result.warnings.size();
    if (found) {
      const std::unordered_set<std::string> unmatched = UnmatchedKeys(*found);
      for (const DeployFileName& rule : kTargetPatterns) {
        checkPatterns(targetNode, rule, destinationDir, &unmatched);
      }
    }
    if (const std::optional<std::string> rejection = TargetRejection(targetNode)) {
      warn(_Places.of(targetNode), "publishing stops: " + *rejection, "rejected-target",
           Severity::Error);
      if (!found) checkPatternsAt(patternsAt, targetNode, destinationDir, nullptr);
      return;
    }
    DeployTarget target(_Context, _ProjectDir, &targetNode, &_Model, destinationDir,
                        _Configuration);
    target.setup();
    _FailureLines.take();
    if (_Files.from == TargetFiles::From::Nowhere) return;
    if (found) {
      for (const std::string& path : found->configFiles) addConfigFile(path);
      return;
    }
    checkListedFiles(targetNode);
    _Failures.collected.reset();
    const bool collected = target.collectFiles();
    checkCollectedPatterns(patternsAt, targetNode, destinationDir);
    if (!collected) {
      _Failures.reasons.clear();
      warnFindsNothing(targetNode);
      return;
    }
    checkMissingBuildResults(targetNode, target);
    const FileList& planned = target.plan().getWhiteList();
    const platform::XmlSourcePosition at = _Places.of(targetNode);
    checkFailures(at);
    checkPlanned(at, planned, destinationDir);
  }

  void warnFindsNothing(const platform::XmlNode& targetNode) {
    const std::string name = ReadAttribute(&targetNode, kTargetName).value_or("");
    const std::string rule = ToLower(ReadAttribute(&targetNode, kTargetDeploy).value_or(""));
    warn(_Places.of(targetNode, kTargetDeploy),
         "the deploy rule \"" + rule + "\" of target \"" + name +
             "\" finds no file; publishing stops",
         "deploy-rule-finds-nothing", Severity::Error, true);
  }

  void checkMissingBuildResults(const platform::XmlNode& targetNode, const DeployTarget& target) {
    for (const std::string& missing : target.getMissingBuildResults()) {
      warn(_Places.of(targetNode, kTargetDeploy),
           "the build result \"" + platform::ToHostText(missing) + "\" of target \"" +
               std::string(target.getName()) +
               "\" is missing or is a folder; publishing keeps its published copy and fails it",
           "missing-build-result", Severity::Error, true);
    }
  }

  /// What the collection and the plan could not take fails the publication.
  void checkFailures(const platform::XmlSourcePosition& at) {
    const std::vector<std::string> lines = _FailureLines.take();
    for (std::size_t i = 0; i < _Failures.reasons.size(); ++i) {
      // A missing build result has its own finding, at its rule.
      if (_Failures.reasons[i] == ActionReason::BuildResultMissing) continue;
      const std::string line = i < lines.size() ? lines[i] : std::string();
      warn(at, "publishing fails: " + line, FailureCode(_Failures.reasons[i]), Severity::Error,
           true);
    }
    _Failures.reasons.clear();
  }

  /// The planned files: their configuration files, and places a copy can
  /// not take.
  void checkPlanned(const platform::XmlSourcePosition& at, const FileList& planned,
                    const std::string& destinationDir) {
    const FolderBounds bounds(destinationDir);
    for (int position = 1; position <= planned.len(); ++position) {
      const FileItem& entry = *planned.get(position);
      const std::string& path = entry.getFQName();
      if (HasConfigExtension(path)) addConfigFile(path);
      if (!entry.getAttributes().isPlainFolder()) checkPlace(at, entry, destinationDir, bounds);
    }
  }

  /// The files the model lists for the deploy rule build-result or
  /// all-files that are not on the disk: publishing leaves them out without
  /// a word (the last one stops it, which the rule's own finding says).
  void checkListedFiles(const platform::XmlNode& targetNode) {
    const std::optional<std::string> name = ReadAttribute(&targetNode, kTargetName);
    const std::string rule = ToLower(ReadAttribute(&targetNode, kTargetDeploy).value_or(""));
    std::vector<std::string> names;
    std::optional<std::string> folder;
    // A missing build result is the collection's finding (missing-build-result).
    if (rule == "all-files") {
      // The files of the model's own walk are there: it found them.
      if (_Model.getSourceListingByTarget(name)) return;
      names = _Model.getSourceFilesByTarget(name);
      folder = _Model.getTargetBaseDirByTarget(name);
    } else {
      return;
    }
    if (names.size() < 2) return;
    names.pop_back();
    // Looked up on the workers (a model may list a whole tree), said in order.
    std::vector<std::string> missing(names.size());
    // Through the core's file system, as publishing looks: names in any
    // script and paths of any length on every build.
    platform::FileSystem& fileSystem = _Context.fileSystem;
    const auto lookUp = [&](std::size_t first, std::size_t end) {
      for (std::size_t i = first; i < end; ++i) {
        const std::string& listed = names[i];
        // A name no path can hold (a backslash on Linux) has a finding of its own.
        if (listed.find_first_of("?*") != std::string::npos) continue;
        const std::string file = WithOneSeparator(listed);
        std::string path = IsFullyQualified(file) ? file : std::string();
        if (path.empty() && folder) path = PathCombine(WithOneSeparator(*folder), file);
        if (path.empty()) continue;
        if (!fileSystem.attributes(path).exists()) missing[i] = std::move(path);
      }
    };
    RunSlices(fileSystem.concurrentSafe() ? &_Executor : nullptr, names.size(), lookUp);
    for (const std::string& path : missing) {
      if (path.empty()) continue;
      warn(_Places.of(targetNode, kTargetDeploy),
           "the file " + platform::ToNativePath(path) +
               " that the model lists for the deploy rule \"" + rule + "\" of target \"" +
               name.value_or("") + "\" is missing; publishing leaves it out",
           "missing-listed-file", Severity::Warning, true);
    }
  }

  /// A destination path the system can not take: too long, or outside the
  /// destination folder (a file from outside the project folder).
  void checkPlace(const platform::XmlSourcePosition& at, const FileItem& entry,
                  const std::string& destinationDir, const FolderBounds& bounds) {
    const std::string relName = entry.RelName().str();
    const std::string place = DestinationPlaceOf(destinationDir, relName);
    const std::string shown = platform::ToNativePath(entry.getFQName());
    if (place.empty()) {
      const std::string text = DestinationPlaceText(destinationDir, relName);
      if (text.size() <= kMaxPathLength) return;
      warn(at,
           "publishing fails for " + shown + ": its destination " + platform::ToNativePath(text) +
               " would be " + std::to_string(text.size()) + " characters long, more than " +
               std::to_string(kMaxPathLength),
           "path-too-long", Severity::Error, true);
    } else if (!bounds.holdsBelow(place)) {
      warn(at,
           "publishing fails for " + shown + ": its destination " + platform::ToNativePath(place) +
               " lies outside the destination folder",
           "outside-destination", Severity::Error, true);
    }
  }

  void addConfigFile(const std::string& path) {
    if (_ConfigFiles.insert(path).second) _Result.configFiles.push_back(path);
  }

  /// The pattern warnings of a target that the check collected, put at `at`
  /// among the warnings: the patterns its collection found matching nothing,
  /// or, where it stopped before them, each pattern collected alone.
  void checkCollectedPatterns(std::size_t at, const platform::XmlNode& targetNode,
                              const std::string& destinationDir) {
    if (!_Failures.collected) {
      checkPatternsAt(at, targetNode, destinationDir, nullptr);
      return;
    }
    std::unordered_set<std::string> unmatched;
    for (const auto& [rule, pattern] : *_Failures.collected) {
      unmatched.insert(UnmatchedKey(rule, pattern));
    }
    _Failures.collected.reset();
    checkPatternsAt(at, targetNode, destinationDir, &unmatched);
  }

  /// checkPatterns of every rule, its warnings put at `at`.
  void checkPatternsAt(std::size_t at, const platform::XmlNode& targetNode,
                       const std::string& destinationDir,
                       const std::unordered_set<std::string>* unmatched) {
    if (_Files.from == TargetFiles::From::Nowhere) return;
    const auto from = _Result.warnings.begin() + static_cast<std::ptrdiff_t>(at);
    Findings later(std::make_move_iterator(from), std::make_move_iterator(_Result.warnings.end()));
    _Result.warnings.erase(from, _Result.warnings.end());
    for (const DeployFileName& rule : kTargetPatterns) {
      checkPatterns(targetNode, rule, destinationDir, unmatched);
    }
    _Result.warnings.insert(_Result.warnings.end(), std::make_move_iterator(later.begin()),
                            std::make_move_iterator(later.end()));
  }

  /// Each pattern alone, collected as the target's collector would collect
  /// it, or as the run found it (the keys of its `unmatched` patterns).
  void checkPatterns(const platform::XmlNode& targetNode, const DeployFileName& rule,
                     const std::string& destinationDir,
                     const std::unordered_set<std::string>* unmatched) {
    const std::optional<std::string> value = ReadAttribute(&targetNode, rule);
    if (!value) return;
    for (const std::string& pattern : SplitString(*value, ";")) {
      if (platform::CancelRequested()) return;  // an interrupt: no warning is sure now
      if (unmatched ? unmatched->count(UnmatchedKey(rule.name, pattern)) == 0
                    : matchesAFile(pattern, destinationDir)) {
        continue;
      }
      const std::optional<std::string> otherCase = inOtherCase(pattern);
      warn(_Places.of(targetNode, rule),
           "pattern \"" + pattern + "\" of " + std::string(rule.name) + " matches no file" +
               (otherCase ? "; did you mean \"" + *otherCase + "\"?" : std::string()),
           "unmatched-pattern", Severity::Warning, true);
    }
  }

  /// Where letter case keeps names apart: the name of the one file (or
  /// folder) below the project folder that a pattern without wildcards names
  /// in other letters, written with the pattern's separators.
  std::optional<std::string> inOtherCase(const std::string& pattern) {
    platform::FileSystem& fileSystem = _Context.fileSystem;
    if (fileSystem.namesIgnoreCase() || pattern.find_first_of("*?") != std::string::npos) {
      return std::nullopt;
    }
    std::string folder = _ProjectDir;
    std::string found;
    std::size_t start = 0;
    while (start <= pattern.size()) {
      std::size_t end = pattern.find_first_of("\\/", start);
      if (end == std::string::npos) end = pattern.size();
      const std::string part = pattern.substr(start, end - start);
      const char separator = end < pattern.size() ? pattern[end] : '\0';
      start = end + 1;
      if (part.empty() || part == ".") {
        if (separator != '\0') found += part + separator;
        continue;
      }
      if (part == "..") return std::nullopt;
      // The exact name when it is there, else the one name in other letters.
      bool exact = false;
      std::optional<std::string> other;
      bool several = false;
      for (const platform::DirectoryRow& row : fileSystem.listDirectory(folder, "D")) {
        if (row.name == part) {
          exact = true;
        } else if (EqualsIgnoreCase(row.name, part)) {
          several = several || other.has_value();
          other = row.name;
        }
      }
      if (!exact && (!other || several)) return std::nullopt;
      const std::string name = exact ? part : *other;
      found += name;
      if (separator != '\0') found += separator;
      folder += name + "\\";
    }
    return found == pattern ? std::nullopt : std::optional<std::string>(found);
  }

  bool matchesAFile(const std::string& pattern, const std::string& destinationDir) {
    FileCollector collector(_Context.fileSystem, _ProjectDir, destinationDir);
    collector.keepOut(Deployer::publishRoot(_ProjectDir) + "\\").useExecutor(_Executor);
    return collector.addItem(pattern);
  }

  /// A rule and a pattern as one key, split at the first line break, which
  /// no rule name holds.
  static std::string UnmatchedKey(std::string_view rule, const std::string& pattern) {
    std::string key(rule);
    key += '\n';
    key += pattern;
    return key;
  }

  /// The patterns a run found matching nothing, looked up once each: a list
  /// searched for every pattern would take the square of their number.
  static std::unordered_set<std::string> UnmatchedKeys(const TargetFindings& found) {
    std::unordered_set<std::string> keys;
    keys.reserve(found.unmatched.size());
    for (const TargetFindings::Pattern& pattern : found.unmatched) {
      keys.insert(UnmatchedKey(pattern.rule, pattern.pattern));
    }
    return keys;
  }

  static std::size_t TargetCount(const std::vector<platform::XmlNode*>& platforms) {
    std::size_t count = 0;
    for (const platform::XmlNode* platformNode : platforms) {
      count += ChildElements(*platformNode, DeployElement::Target).size();
    }
    return count;
  }

  void warn(const platform::XmlSourcePosition& position, std::string text, std::string code,
            Severity severity, bool aboutFiles = false) {
    _Result.warnings.push_back({_File, position.line, position.column, std::move(text), aboutFiles,
                                std::move(code), severity});
  }

  Places _Places;
  const std::string& _File;
  std::string _ProjectDir;
  std::string _Configuration;
  platform::ProjectModel& _Model;
  TargetFiles _Files;
  std::size_t _Targets = 0;  ///< the Target elements seen so far
  FailureLines _FailureLines;
  FailureKeeper _Failures;
  /// The check's own threads, for every target it collects.
  ParallelSlices _Executor;
  PublishContext _Context;
  std::unordered_set<std::string> _ConfigFiles;
  RulesCheck _Result;
};

}  // namespace

RulesCheck CheckTargetRules(const platform::XmlNode& document, const platform::XmlSourceMap& map,
                            const CheckedProject& project, const TargetFiles& files) {
  RulesChecker checker(document, map, project, files);
  return checker.check(document);
}

}  // namespace deploycore::check
