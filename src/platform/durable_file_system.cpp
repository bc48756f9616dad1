#include "platform/durable_file_system.h"

#include <utility>

namespace platform {

namespace {

/// The folder that holds `path` (a trailing `\` of a folder's path aside),
/// without its own trailing `\` unless it is a root; "" when there is none.
std::string FolderOf(const std::string& path) {
  // "C:\out\a.txt" gives "C:\out". For "C:\out\" the trailing backslash is skipped first, so the
  // search finds the one after the colon and gives "C:\".
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '\\') --end;
  const std::size_t split = path.rfind('\\', end - 1);
  if (split == std::string::npos) return "";
  // A root keeps its backslash, since "C:" alone means the current folder of that drive on
  // Windows.
  return path.substr(0, split == 0 || path[split - 1] == ':' ? split + 1 : split);
}

}  // namespace

std::optional<FolderFlushFailure> DurableFileSystem::flushChangedFolders() {
  std::optional<FolderFlushFailure> failure;
  for (const std::string& folder : _ChangedFolders) {
    // A folder removed since has no entries left to flush (its parent, noted
    // by the removal, has); one noted twice is flushed once.
    if (_Noted.erase(folder) == 0) continue;
    if (!getInner().flushFolder(folder) && !failure) {
      failure = FolderFlushFailure{folder, getInner().lastError()};
    }
  }
  _ChangedFolders.clear();
  _Noted.clear();
  return failure;
}

void DurableFileSystem::changedIn(const std::string& path) {
  std::string folder = FolderOf(path);
  const std::lock_guard<std::mutex> lock(_NotedLock);
  // The set takes a copy, so the string can still be moved into the list below.
  if (folder.empty() || !_Noted.insert(folder).second) return;
  _ChangedFolders.push_back(std::move(folder));
}

bool DurableFileSystem::createDirectory(const std::string& path) {
  if (!getInner().createDirectory(path)) return false;
  changedIn(path);
  return true;
}

bool DurableFileSystem::removeDirectory(const std::string& path) {
  if (!getInner().removeDirectory(path)) return false;
  std::string removed = path;
  while (removed.size() > 1 && removed.back() == '\\') removed.pop_back();
  {
    const std::lock_guard<std::mutex> lock(_NotedLock);
    _Noted.erase(removed);
  }
  changedIn(path);
  return true;
}

bool DurableFileSystem::deleteFile(const std::string& path) {
  if (!getInner().deleteFile(path)) return false;
  changedIn(path);
  return true;
}

// A written or copied file is new in its folder as well; the caller usually
// moves it on within that folder, which notes the folder anyway.
bool DurableFileSystem::writeFile(const std::string& path, std::string_view bytes) {
  if (!getInner().writeFile(path, bytes) || !getInner().flushFile(path)) return false;
  changedIn(path);
  return true;
}

bool DurableFileSystem::writeNewFile(const std::string& path, std::string_view bytes) {
  if (!getInner().writeNewFile(path, bytes) || !getInner().flushFile(path)) return false;
  changedIn(path);
  return true;
}

std::optional<CopiedFile> DurableFileSystem::copyFile(const std::string& source,
                                                      const std::string& target) {
  std::optional<CopiedFile> copied = getInner().copyFile(source, target);
  if (!copied || !getInner().flushFile(target)) return std::nullopt;
  changedIn(target);
  return copied;
}

std::optional<CopiedFile> DurableFileSystem::copyToNewFile(const std::string& source,
                                                           const std::string& target) {
  std::optional<CopiedFile> copied = getInner().copyToNewFile(source, target);
  if (!copied || !getInner().flushFile(target)) return std::nullopt;
  changedIn(target);
  return copied;
}

bool DurableFileSystem::moveFileReplacing(const std::string& source, const std::string& target) {
  if (!getInner().moveFileReplacing(source, target)) return false;
  changedIn(source);
  changedIn(target);
  return true;
}

// The new time must reach the disk with the content it stamps.
bool DurableFileSystem::copyWriteTime(const std::string& model, const std::string& target) {
  return getInner().copyWriteTime(model, target) && getInner().flushFile(target);
}

}  // namespace platform
