// The cleanup of a platform destination: whatever no target plans or
// protects with an include-once pattern goes, files first, then folders,
// deepest first.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "destination/keep_list.h"
#include "destination/platform_destination.h"
#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/file_system.h"
#include "target/deploy_target.h"
#include "util/path_containment.h"

namespace deploycore {

namespace {

/// The cleanup takes an entry as a folder when its letters begin with "D":
/// plain folders, and links to folders, which are removed as links (the
/// listing never walks into them, so nothing they lead to is touched).
bool IsFolderEntry(const FileItem& entry) {
  return !entry.Attr().empty() && entry.Attr()[0] == 'D';
}

/// The path to remove a folder entry by: without the trailing `\` of a plain
/// folder (a link's name has none).
std::string FolderPathOf(const FileItem& entry) {
  std::string path = entry.getFQName();
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

bool PlatformDestination::cleanDestination() {
  // A fellow destination of this folder has cleaned it already: what it
  // deleted is gone, and only what is left needs deleting.
  const bool fellowCleaned = _Group->cleaned;
  _deleteUnkept(_keepList(), fellowCleaned);
  _Group->cleaned = true;
  return true;
}

KeepList PlatformDestination::_keepList() const {
  FileItems planned;
  FileItems protectedOnce;
  std::vector<std::string> unreadFolders;
  for (const PlatformDestination* member : _Group->members) {
    for (const auto& target : member->_DeployTargets) {
      const FileItems& white = target->getWhiteList().getFiles();
      const FileItems& once = target->getIncludeOnceCollection().getFiles();
      const std::vector<std::string>& unread = target->getUnreadFolders();
      planned.insert(planned.end(), white.begin(), white.end());
      protectedOnce.insert(protectedOnce.end(), once.begin(), once.end());
      unreadFolders.insert(unreadFolders.end(), unread.begin(), unread.end());
    }
  }
  return KeepList(std::move(planned), std::move(protectedOnce),
                  _Context.fileSystem.namesIgnoreCase(), unreadFolders);
}

void PlatformDestination::_deleteUnkept(const KeepList& keep, bool onlyWhatIsLeft) {
  const FileItems& listing = _DestinationCollection.getFiles();
  if (listing.empty()) return;
  const FolderBounds destination(getBaseDir());
  platform::FileSystem& fileSystem = _Context.fileSystem;
  StdOutPrinter& printer = _Context.printer;
  FileItems folders;
  std::string path;  // reused from entry to entry
  for (const FileItemPtr& entry : listing) {
    path.clear();
    entry->FQName().appendTo(path);
    // The listing comes from below the folder; nothing else is ever deleted.
    if (!destination.holdsBelow(path)) continue;
    if (IsFolderEntry(*entry)) {
      folders.push_back(entry);
      continue;
    }
    if (keep.keeps(entry->RelName())) continue;
    if (onlyWhatIsLeft && fileSystem.attributes(path).empty()) continue;
    if (fileSystem.deleteFile(path)) {
      _tellCleanup(path, false, 0);
      PrintVerboseLine(printer, kMessageDelete, path);
    } else {
      const std::uint32_t code = fileSystem.lastError();
      _tellCleanup(path, false, code);
      PrintOutLine(printer, kMessageDeleteFailed, code, path, fileSystem.errorText(code));
    }
  }
  std::stable_sort(folders.begin(), folders.end(), [](const FileItemPtr& a, const FileItemPtr& b) {
    return a->FQName().size() > b->FQName().size();
  });
  for (const FileItemPtr& folder : folders) {
    if (keep.keeps(folder->RelName())) continue;
    // A folder that still holds something stays, without a message.
    if (fileSystem.removeDirectory(FolderPathOf(*folder))) {
      _tellCleanup(folder->getFQName(), true, 0);
      PrintVerboseLine(printer, kMessageDelete, folder->getFQName());
    }
  }
}

void PlatformDestination::_tellCleanup(const std::string& path, bool folder,
                                       std::uint32_t error) const {
  ActionObserver* observer = _Context.observer;
  if (observer == nullptr) return;
  const std::string errorText = error == 0 ? std::string() : _Context.fileSystem.errorText(error);
  observer->fileHandled({.action = error == 0 ? FileAction::Deleted : FileAction::Failed,
                         .reason = error == 0 ? ActionReason::NotPlanned : ActionReason::Error,
                         .destinationDir = getBaseDir(),
                         .path = path,
                         .folder = folder,
                         .errorCode = error,
                         .errorText = errorText,
                         .messages = {error == 0 ? kMessageDelete : kMessageDeleteFailed}});
}

}  // namespace deploycore
