#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/collection_gaps.h"
#include "files/directory_selection.h"
#include "files/file_item.h"
#include "files/file_list.h"
#include "platform/file_system.h"
#include "platform/host_objects.h"

namespace deploycore {

/// A folder's device and file number.
using FolderIdentity = std::pair<std::uint64_t, std::uint64_t>;

/// Where `folder` (no trailing `\`) is a link to a folder, that folder's
/// identity; absent for anything else, or where the file system cannot tell.
std::optional<FolderIdentity> IdentityOfLinkedFolder(platform::FileSystem& fileSystem,
                                                     const std::string& folder);

/// Gathers entries under one base folder from file names, folders and
/// wildcard patterns, in the order found (duplicates kept).
class FileCollector {
 public:
  /// Collects from `fileSystem`. Without a base folder the folder of the
  /// running executable is used.
  explicit FileCollector(platform::FileSystem& fileSystem,
                         const std::optional<std::string>& baseDir = std::nullopt,
                         const std::optional<std::string>& destDir = std::nullopt);

  FileCollector& _addFiles(const FileItems& items);
  /// The file `fileName` (or the files its pattern matches), taken relative to
  /// `folder` unless fully qualified. A name that a file has is that file,
  /// whatever characters it holds; only where none has it is it a pattern.
  /// False when nothing was found.
  bool addFile(const std::string& fileName, const std::optional<std::string>& folder);
  /// Each of `names` as addFile takes it, in order, the lookups shared by the
  /// workers: the same entries and gaps as one addFile after another. The
  /// answer is addFile's for the last name (false without names);
  /// `lastRefused` says whether that one left an unread folder.
  bool addListedFiles(const std::vector<std::string>& names,
                      const std::optional<std::string>& folder, bool& lastRefused);
  /// The same for the names of a walk's listing, each given with the row the
  /// walk read for it: a name with its row is named from it as addFile would
  /// name it, without looking it up again; one without is looked up as
  /// addListedFiles does.
  bool addListedEntries(const platform::SourceListing& listing,
                        const std::optional<std::string>& folder, bool& lastRefused);
  /// Every file directly inside `folder` (which ends with `\`).
  bool addFiles(const std::string& folder);
  /// A file, a wildcard pattern, a folder with everything below it, or a
  /// pattern with `**` steps or wildcards in its folder steps (see
  /// SelectAtAnyDepth).
  bool addItem(const std::string& item);
  /// What the fully qualified `path` names, read as a name (a `*` or `?` in
  /// it is a character of a name): a folder with everything below it, or the
  /// one file. For folders the run names itself (an assets folder, a
  /// destination), whose path may hold such characters on POSIX.
  bool addNamed(const std::string& path);
  /// From now on, nothing at or below `folder` (its "." and ".." steps
  /// resolved, letter case ignored) is collected: the adding operations leave
  /// out such entries and answer false when nothing else was found. With
  /// `linkedTo` (`folder` is a link, see IdentityOfLinkedFolder), nothing at
  /// or below the folder it leads to either, by whatever name it is reached.
  FileCollector& keepOut(std::string folder, std::optional<FolderIdentity> linkedTo = {});
  /// From now on, walks go into read-only folders too (a destination's own
  /// folders, whose files are published ones whatever their mode).
  FileCollector& walkReadOnlyFolders();
  /// Folders are walked, and the lookups of listed names made, on the
  /// threads of `executor` (see WalkFolders), which outlives the collector;
  /// the entries and their order are the same for any count. On the calling
  /// thread alone by default.
  FileCollector& useExecutor(ParallelSlices& executor);
  /// The same on threads of the collector's own, up to `workers` of them.
  FileCollector& useWorkers(unsigned workers);

  const FileItems& getFiles() const { return _Files; }
  /// The entries as a list, its room readied on the threads of `slices`
  /// when given.
  FileList getFileList(ParallelSlices* slices = nullptr) const;
  /// Lets go of the entries collected, on the threads of `slices`.
  FileCollector& releaseFiles(ParallelSlices& slices);
  const std::string& getBaseDir() const { return _BaseDir; }
  /// The folders that could not be listed and the entries that could not be
  /// named so far (none in the kept-out folder).
  const CollectionGaps& getGaps() const { return _Gaps; }

 private:
  /// The executor where the file system may be asked from several threads.
  ParallelSlices* _executorForLookUps() const;
  platform::FileSystem* _FileSystem;
  std::string _BaseDir;
  std::optional<std::string> _DestDir;
  std::optional<std::string> _KeptOut;
  /// The device and file number of the folder a kept-out link leads to.
  std::optional<FolderIdentity> _KeptOutIdentity;
  /// Folders already judged: true for one that is, or lies in, that folder.
  std::unordered_map<std::string, bool> _InLinkedKeptOut;
  ParallelSlices* _Executor = nullptr;
  std::shared_ptr<ParallelSlices> _OwnExecutor;  ///< made by useWorkers
  FileItems _Files;
  WalkedFolders _Walked = WalkedFolders::Plain;
  CollectionGaps _Gaps;

  /// Appends `found` without what lies in the kept-out folder; false when
  /// nothing was appended.
  bool _addFound(FileItems found);
  /// True when the entry at `path` lies at or below the folder a kept-out
  /// link leads to.
  bool _inLinkedKeptOut(std::string path);
  /// Keeps what the last selection could not read or name, but nothing of
  /// the kept-out folder.
  void _noteGaps(CollectionGaps gaps);
  /// Joins what each of `count` listed names found, in list order: only the
  /// last name's answer is the rule's.
  bool _joinListed(std::vector<FileItems>& found, std::vector<CollectionGaps>& gaps,
                   std::size_t count, bool& lastRefused);
};

}  // namespace deploycore
