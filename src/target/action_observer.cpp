/*
 * Presents a target's entries as a sequence of files and turns actions and reasons into fixed
 * text. Both iteration and counting use _skipFolders to find the next entry that is not a plain
 * folder, and _fileAt builds a record only on dereference. The entries are held by pointer, so the
 * list must outlive the walk and stay unchanged during it.
 */
#include "target/action_observer.h"

namespace deploycore {

std::size_t PlannedFiles::size() const {
  std::size_t files = 0;
  // With entries folder, a, folder, b, the position goes 1, 3, 4 and the count ends at 2.
  for (std::size_t at = _skipFolders(0); at < _count(); at = _skipFolders(at + 1)) ++files;
  return files;
}

// Returns _count() when no file is left, the same position end() holds, so loops stop there. The
// bounds test comes first because _Entries may be null, which counts as zero entries.
std::size_t PlannedFiles::_skipFolders(std::size_t at) const {
  // A folder entry is never copied itself.
  while (at < _count() && (*_Entries)[at]->getAttributes().isPlainFolder()) ++at;
  return at;
}

PlannedFile PlannedFiles::_fileAt(std::size_t at) const {
  const FileItem& entry = *(*_Entries)[at];
  // The copy decision is asked for anew on each dereference, not remembered from an earlier pass.
  return {entry.RelName(), entry.FileOnDrive(), entry.Size, _ToCopy(entry)};
}

const char* ActionName(FileAction action) {
  switch (action) {
    case FileAction::Copied:
      return "copied";
    case FileAction::Merged:
      return "merged";
    case FileAction::UpToDate:
      return "up-to-date";
    case FileAction::Deleted:
      return "deleted";
    case FileAction::KeptIncludeOnce:
      return "kept-include-once";
    case FileAction::Failed:
      return "failed";
    case FileAction::Excluded:
      return "excluded";
  }
  // Reached only by a value outside the enumerators; without a default label, compilers can warn
  // about an unhandled one.
  return "unknown";
}

const char* ReasonName(ActionReason reason) {
  switch (reason) {
    case ActionReason::New:
      return "new";
    case ActionReason::SourceChanged:
      return "source-changed";
    case ActionReason::TransformChanged:
      return "transform-changed";
    case ActionReason::Current:
      return "current";
    case ActionReason::NotPlanned:
      return "not-planned";
    case ActionReason::AlreadyPublished:
      return "already-published";
    case ActionReason::ExcludePattern:
      return "exclude-pattern";
    case ActionReason::Error:
      return "error";
    case ActionReason::FolderNotMade:
      return "folder-not-made";
    case ActionReason::OutsideDestination:
      return "outside-destination";
    case ActionReason::ConfigUnreadable:
      return "config-unreadable";
    case ActionReason::NameDiffersInCase:
      return "name-differs-in-case";
    case ActionReason::Interrupted:
      return "interrupted";
    case ActionReason::SourceChangedWhileCopied:
      return "source-changed-while-copied";
    case ActionReason::FolderUnreadable:
      return "folder-unreadable";
    case ActionReason::UnnamableEntry:
      return "unnamable-entry";
    case ActionReason::PathTooLong:
      return "path-too-long";
    case ActionReason::SeveralInOtherCase:
      return "several-in-other-case";
    case ActionReason::BuildResultMissing:
      return "build-result-missing";
    case ActionReason::TopElementDiffers:
      return "top-element-differs";
  }
  return "unknown";
}

}  // namespace deploycore
