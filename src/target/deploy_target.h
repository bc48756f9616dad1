#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "files/file_collector.h"
#include "files/file_item.h"
#include "files/file_list.h"
#include "target/publish_context.h"
#include "target/target_gaps.h"
#include "target/transform_files.h"

namespace platform {
class XmlNode;
class ProjectModel;
}  // namespace platform

namespace deploycore {

/// One `Target` element of a platform: reads and checks its rules, collects
/// its candidate files into five collectors, plans its white and black lists
/// and transforms its configuration files that are due to be copied.
class DeployTarget {
 public:
  /// Keeps the context; the pattern sequences start empty, the collectors
  /// empty (below the project folder) until the collection phase fills them.
  /// `destinationDir` is the platform's destination folder (no trailing `\`).
  DeployTarget(const PublishContext& context, const std::string& projectRoot,
               platform::XmlNode* targetNode, platform::ProjectModel* projectModel,
               const std::string& destinationDir, const std::string& configuration);
  DeployTarget(const DeployTarget&) = delete;
  DeployTarget& operator=(const DeployTarget&) = delete;

  /// Reads and checks the attributes; only the first rejected one is reported.
  /// Asks the host for the base folder in every case.
  bool setup();
  /// Fills the five collectors; false when the deploy rule found nothing.
  bool collectFiles();
  /// Builds the white and black lists anew from the collectors.
  DeployTarget& plan();
  /// Merges the transform file into each white-listed configuration file that
  /// must be copied and has one; the copy step writes the merged document.
  DeployTarget& transformConfFiles();

  const FileList& getWhiteList() const { return _WhiteList; }
  /// The target's name; "" when it has none.
  std::string_view getName() const {
    return _TargetName ? std::string_view(*_TargetName) : std::string_view();
  }
  const FileCollector& getIncludeOnceCollection() const { return _IncludeOnceCollection; }

  /// Keeps a white-listed entry from being deployed in this run (its place is
  /// outside the destination folder, or its configuration could not be read).
  /// It stays on the white list, so the cleanup keeps what the destination has.
  void holdBack(const FileItem& entry) { _HeldBack.insert(&entry); }
  /// The transform file of a white-listed configuration file: its name with
  /// the configuration's transform extension, or where letter case keeps
  /// names apart and no file has that name, the one file of that name in
  /// other letters (FileInAnyCaseFinder). Absent for any other file and
  /// where there is none. Where several files have the name in other
  /// letters, none: the entry is held back after message 40, so that an
  /// unmerged copy never takes the place of a merged one. Found once per
  /// entry.
  std::optional<std::string> transformFileOf(const FileItem& entry);
  /// Has the configuration file `entry`, which has a transform file and is
  /// to be copied, merged in memory and compared with its published copy
  /// `publishedCopy`: when that holds just what merging writes, it is up to
  /// date after all, and nothing of the merge is printed. Times alone can not
  /// tell: an input set back to an earlier time, or the older of the two
  /// changed, leaves the copy's time as it was.
  void compareMergeWith(const FileItem& entry, std::string publishedCopy);
  /// Lets go of every entry the target holds, on the threads of `slices`:
  /// for the end of a run.
  void releaseEntries(ParallelSlices& slices);
  bool isHeldBack(const FileItem& entry) const {
    return !_HeldBack.empty() && _HeldBack.count(&entry) > 0;
  }
  /// The relative names (ending with `\`) of the folders a rule should have
  /// read but could not list: the cleanup keeps what the destination holds
  /// below their places.
  const std::vector<std::string>& getUnreadFolders() const { return _Gaps.getUnreadFolders(); }
  /// The relative names of the build results the model lists that are
  /// missing (all but a missing last one, which stops the run): the cleanup
  /// keeps what the destination holds at their places.
  const std::vector<std::string>& getMissingBuildResults() const {
    return _Gaps.getMissingBuildResults();
  }

 private:
  friend struct DeployTargetTestAccess;

  DeployTarget& addSplittedValue(std::vector<std::string>& sequence, const std::string& value);
  bool setupTargetName(const std::optional<std::string>& value);
  bool setupDefaultDeployment(const std::optional<std::string>& value);
  bool setupInclude(const std::optional<std::string>& value);
  bool setupExclude(const std::optional<std::string>& value);
  bool setupIgnoreAssets(const std::optional<std::string>& value);
  bool setupIncludeOnce(const std::optional<std::string>& value);

  /// Collects every pattern of `rule`; with an observer, keeps those that
  /// matched nothing for the targetCollected event.
  FileCollector createFileCollector(const std::vector<std::string>& patterns,
                                    std::string_view rule);
  FileCollector _emptyCollector() const;
  bool collectDefault();
  /// Says why the deploy rule failed: the last name it lists (`names`, read
  /// in `folder`) is missing, a folder or too long, or it finds no file.
  /// True when the failure is that one file's own (a path too long to be
  /// named, or one the system refused, `refused`, which its gap says): the
  /// rule then goes on without it.
  bool _reportDefaultFailure(const std::vector<std::string>& names,
                             const std::optional<std::string>& folder, bool refused);
  /// Says that the listed build result `name` is missing, counts it as
  /// failed and keeps its published copy.
  void _keepMissingBuildResult(const std::string& name);
  bool collectInclude();
  bool collectExclude();
  bool collectAssets();
  bool collectIncludeOnce();
  /// The target base folder when it can be used as a folder prefix: present
  /// and fully qualified. Anything else would be resolved against the
  /// process's current folder.
  std::optional<std::string> _usableTargetDirectory() const;

  DeployTarget& blackOrWhiteIncludeOnce();
  DeployTarget& addToWhiteListIfNotBlacklisted(const FileCollector& collector);

  /// Parses and merges one configuration file, printing the merge's lines
  /// through `mergePrinter`, and keeps the merged document on the entry;
  /// with `mergedText`, also gives its text. False (after message 34 or 55,
  /// and with `mergedText` message 21 before it) when either file could not
  /// be read or parsed, or their top elements differ.
  /// Tells the observer that `entry` could not be merged (`reason`, its
  /// line `message`), after the Transform line where that was held back.
  void _tellUnmerged(const FileItem& entry, const std::string& transformFile,
                     bool transformLineHeld, ActionReason reason, int message,
                     const std::string& errorText);
  bool _transformConfFile(FileItem& entry, const std::string& transformFile,
                          StdOutPrinter& mergePrinter,
                          std::optional<std::string>* mergedText = nullptr);

  PublishContext _Context;
  std::string _ProjectRoot;
  platform::XmlNode* _XmlDeployTargetNode;
  platform::ProjectModel* _OrvRootNode;
  std::string _ConfigDeployExtension;
  std::optional<std::string> _TargetName;
  std::optional<std::string> _DefaultDeployment;
  std::vector<std::string> _Include;
  std::vector<std::string> _Exclude;
  std::optional<bool> _IgnoreAssets;
  std::vector<std::string> _IncludeOnce;
  FileCollector _DefaultCollector;
  FileCollector _IncludeCollector;
  FileCollector _ExcludeCollector;
  FileCollector _AssetsCollector;
  FileCollector _IncludeOnceCollection;
  std::string _DestinationDir;
  FileList _BlackList;
  FileList _WhiteList;
  std::optional<std::string> _TargetDirectory;
  /// No link below the base folder is followed while the target lives.
  platform::Confinement _ConfinedBase;
  /// Where the project's .deploy is a link, the folder it leads to: kept out
  /// of every rule by what it is, not only by its name.
  std::optional<FolderIdentity> _LinkedPublishRoot;
  std::unordered_set<const FileItem*> _HeldBack;
  /// The transform files found, and the published copies to compare merges with.
  TransformFiles _TransformFiles{_Context.fileSystem};
  /// What the rules could not read, said once each and kept for the cleanup.
  TargetGaps _Gaps{_Context, _DestinationDir};
  /// The patterns that matched no file (only with an observer).
  std::vector<UnmatchedPattern> _Unmatched;
};

}  // namespace deploycore
