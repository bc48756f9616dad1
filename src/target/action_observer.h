#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_item.h"
#include "files/parted_name.h"

namespace deploycore {

/// What a run did with one file (or folder) it handled.
enum class FileAction {
  Copied,           ///< copied unchanged (message 1)
  Merged,           ///< written as the configuration merged with its transform file (21, 1)
  UpToDate,         ///< the destination's copy is current (29)
  Deleted,          ///< removed by the cleanup (20)
  KeptIncludeOnce,  ///< an include-once file already published, left as it is (26)
  Failed,  ///< not copied, written, deleted or read (2, 5, 19, 31, 34, 35, 36, 37, 38, 39, 45, 55)
  Excluded,  ///< kept out by an exclude pattern (26)
};

/// Why it did so.
enum class ActionReason {
  New,                       ///< the destination has no copy
  SourceChanged,             ///< the source's last-write time differs from the copy's
  TransformChanged,          ///< the configuration's transform file is newer than the copy
  Current,                   ///< nothing changed since the copy was made
  NotPlanned,                ///< no target plans or protects it
  AlreadyPublished,          ///< include-once: the destination has it already
  ExcludePattern,            ///< an exclude pattern names it
  Error,                     ///< the operating system refused (see the error code and text)
  FolderNotMade,             ///< a folder on its way could not be made
  OutsideDestination,        ///< its place would lie outside the destination folder
  ConfigUnreadable,          ///< the configuration or its transform file cannot be read
  NameDiffersInCase,         ///< another planned file has this name in other letters
  Interrupted,               ///< the run was interrupted while this file was being copied
  SourceChangedWhileCopied,  ///< the source changed while it was copied; the copy was dropped
  FolderUnreadable,          ///< a folder that cannot be listed (source or destination)
  UnnamableEntry,            ///< a name that holds a backslash, which is skipped
  PathTooLong,               ///< its place would be longer than a path may be
  SeveralInOtherCase,        ///< several transform files have its name in other letters
  BuildResultMissing,        ///< a build result the model lists is missing or a folder
  TopElementDiffers,         ///< its transform file's top element is named otherwise
};

/// One file of a target's plan (its white list), with the copy decision. Its
/// place below the destination folder is DestinationPlaceOf(destinationDir,
/// relativeName) (target/destination_place.h), made by an observer that
/// wants it: a large target's plan is told at once, and holds no copies.
struct PlannedFile {
  PartedName relativeName;            ///< .\web\index.html
  PartedName source;                  ///< the file whose content is published
  std::optional<std::uint64_t> size;  ///< the source's size where its listing tells it
  bool toCopy = false;                ///< decided to be copied (or merged) in this run
};

/// The files of a plan, read from the target's entries as they are walked
/// (folder entries are left out): a plan of a million files costs nothing to
/// tell.
class PlannedFiles {
 public:
  /// Whether an entry is to be copied in this run.
  using ToCopy = std::function<bool(const FileItem&)>;

  PlannedFiles() = default;
  PlannedFiles(const FileItems& entries, ToCopy toCopy)
      : _Entries(&entries), _ToCopy(std::move(toCopy)) {}

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = PlannedFile;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = PlannedFile;

    Iterator(const PlannedFiles* files, std::size_t at)
        : _Files(files), _At(files->_skipFolders(at)) {}
    PlannedFile operator*() const { return _Files->_fileAt(_At); }
    Iterator& operator++() {
      _At = _Files->_skipFolders(_At + 1);
      return *this;
    }
    bool operator==(const Iterator& other) const { return _At == other._At; }

   private:
    const PlannedFiles* _Files;
    std::size_t _At;
  };

  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, _count()}; }
  /// The number of files (a walk over the entries).
  std::size_t size() const;

 private:
  std::size_t _count() const { return _Entries ? _Entries->size() : 0; }
  std::size_t _skipFolders(std::size_t at) const;
  PlannedFile _fileAt(std::size_t at) const;

  const FileItems* _Entries = nullptr;
  ToCopy _ToCopy;
};

/// A target's plan, told once per target after the copy decisions; its texts
/// are valid during the call only.
struct TargetPlan {
  std::string_view destinationDir{};  ///< the platform's destination folder
  std::string_view target{};          ///< the target's name ("" when it has none)
  PlannedFiles files;
};

/// A pattern of a target's include, exclude or include-once that matched no
/// file (each pattern is collected on its own).
struct UnmatchedPattern {
  std::string_view rule{};     ///< "include", "exclude" or "include-once"
  std::string_view pattern{};  ///< as split from the attribute
};

/// A target whose rules collected their files, told once per target in the
/// order of the deploy file's Target elements; not for a target whose deploy
/// rule found no file (that ends the run).
struct TargetCollection {
  std::string_view destinationDir{};  ///< the platform's destination folder
  std::string_view target{};          ///< the target's name
  std::vector<UnmatchedPattern>
      unmatched;  ///< in the order collected: include, exclude, include-once
};

/// One action on one file, with what the lines of the run said about it.
struct FileEvent {
  FileAction action = FileAction::Copied;
  ActionReason reason = ActionReason::New;
  std::string_view destinationDir{};  ///< the platform's destination folder
  std::string_view target{};          ///< the target's name; "" for the cleanup
  std::string_view path{};            ///< the destination path; the source for an excluded file
  std::string_view source{};          ///< the source file, "" where there is none (cleanup)
  /// For an entry whose name the path cannot tell apart from its folder (a
  /// name holding a backslash, UnnamableEntry): its own name as listed; the
  /// path ends with it.
  std::string_view name{};
  std::uint64_t bytes = 0;  ///< bytes written (copied or merged)
  bool folder = false;      ///< a folder entry (cleanup)
  std::uint32_t errorCode = 0;
  std::string_view errorText{};
  std::vector<int> messages{};  ///< the message numbers printed for this action, in order
};

/// Told, as the core works, what was planned and what happened to each file:
/// every file the run handles is told once per action, as its lines name it.
/// Optional: the core makes no event at all without one. Told on the run's
/// own thread; an observer must not throw.
class ActionObserver {
 public:
  virtual ~ActionObserver() = default;
  /// Told after a target's collection phase; ignored unless overridden.
  virtual void targetCollected(const TargetCollection&) {}
  virtual void targetPlanned(const TargetPlan& plan) = 0;
  /// Told right before the action's own verbose line (message 1, 20 or 29)
  /// is printed, so that a host may decide on that line; a failure is told
  /// beside its error line.
  virtual void fileHandled(const FileEvent& event) = 0;
  /// False when the host drops every verbose line of message `number` unseen
  /// (what it shows of those files comes from fileHandled): such lines need
  /// not be made. True unless overridden.
  virtual bool takesVerboseLinesOf(int /*number*/) const { return true; }
};

/// The names hosts show them by: "copied", "merged", "up-to-date",
/// "deleted", "kept-include-once", "failed", "excluded"; "new",
/// "source-changed", "transform-changed", "current", ...
const char* ActionName(FileAction action);
const char* ReasonName(ActionReason reason);

}  // namespace deploycore
