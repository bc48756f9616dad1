/*
 * Turns each path into the spelling its entries have on the inner file system, then forwards the
 * call with that path. The lookup goes step by step from the root: a step that exists as written
 * is kept, another is searched for in a listing of the folder resolved so far. Nothing is cached,
 * so a call sees entries created or renamed just before it, at the cost of further inner calls for
 * a path that does not exist as written.
 */
#include "platform/testing/case_folding_file_system.h"

#include "platform/ascii_case.h"

namespace platform::testing {

namespace {

// Both npos constants are the largest std::size_t, so the one of std::string serves for the view
// as well.
bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string::npos; }

/// The end of a path's root: after "C:\" or after the leading `\`; 0 for a
/// path without one.
std::size_t RootLength(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return 3;
  if (!path.empty() && path[0] == '\\') return 1;
  return 0;
}

}  // namespace

std::string CaseFoldingFileSystem::resolve(const std::string& path) {
  // An existing path needs no search, which also leaves paths alone on a disk that ignores letter
  // case itself. Wildcards name no single entry, so such a path comes back as written, its folders
  // included.
  if (HasWildcard(path) || getInner().attributes(path).exists()) return path;
  std::size_t start = RootLength(path);
  std::string resolved = path.substr(0, start);
  while (start < path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view step = std::string_view(path).substr(start, end - start);
    std::string candidate = resolved + std::string(step);
    // An empty step comes from a doubled separator; it names no entry and is kept, so the
    // separators stay as they were.
    if (!step.empty() && !getInner().attributes(candidate).exists()) {
      const std::string spelling = spellingIn(resolved, step);
      // No entry has this name in any letter case, so nothing below it can exist either and the
      // rest is taken over unchanged: for bin\missing\App.dll, "Bin\" is followed by
      // "missing\App.dll".
      if (spelling == step) return resolved + path.substr(start);
      candidate = resolved + spelling;
    }
    resolved = std::move(candidate);
    // The separator is added only where the path had one, so a trailing one survives. It also
    // makes the resolved part end with "\" when spellingIn lists it as a folder.
    if (end < path.size()) resolved += '\\';
    start = end + 1;
  }
  return resolved;
}

std::string CaseFoldingFileSystem::spellingIn(const std::string& folder, std::string_view step) {
  // The listing has to bring files as well as folders, since a step can name either. Where several
  // names differ only in letter case, the first one listed wins.
  for (const DirectoryRow& row : getInner().listDirectory(folder, std::string("D"))) {
    if (EqualsIgnoringAsciiCase(row.name, step)) return row.name;
  }
  return std::string(step);
}

std::vector<DirectoryRow> CaseFoldingFileSystem::listDirectory(
    const std::string& mask, const std::optional<std::string>& selection, ListingGaps& gaps) {
  const std::size_t split = mask.rfind('\\');
  const std::string pattern = split == std::string::npos ? mask : mask.substr(split + 1);
  // A wildcard matches in any letter case already; a plain name is looked up.
  if (split == std::string::npos || !HasWildcard(pattern)) {
    return getInner().listDirectory(resolve(mask), selection, gaps);
  }
  // Only the folder part is resolved, because resolve() would hand back a text with a wildcard
  // untouched. For bin\*.DLL, "bin\" becomes "Bin\" and "*.DLL" is appended as it was.
  return getInner().listDirectory(resolve(mask.substr(0, split + 1)) + pattern, selection, gaps);
}

FileAttributes CaseFoldingFileSystem::attributes(const std::string& path) {
  return getInner().attributes(resolve(path));
}

std::optional<DirectoryRow> CaseFoldingFileSystem::entryRow(const std::string& path) {
  return getInner().entryRow(resolve(path));
}

bool CaseFoldingFileSystem::fileExists(const std::string& path) {
  return getInner().fileExists(resolve(path));
}

int CaseFoldingFileSystem::compareWriteTimes(const std::string& first, const std::string& second) {
  return getInner().compareWriteTimes(resolve(first), resolve(second));
}

bool CaseFoldingFileSystem::createDirectory(const std::string& path) {
  return getInner().createDirectory(resolve(path));
}

bool CaseFoldingFileSystem::removeDirectory(const std::string& path) {
  return getInner().removeDirectory(resolve(path));
}

bool CaseFoldingFileSystem::deleteFile(const std::string& path) {
  return getInner().deleteFile(resolve(path));
}

std::optional<std::string> CaseFoldingFileSystem::readFile(const std::string& path) {
  return getInner().readFile(resolve(path));
}

bool CaseFoldingFileSystem::writeFile(const std::string& path, std::string_view bytes) {
  return getInner().writeFile(resolve(path), bytes);
}

std::optional<CopiedFile> CaseFoldingFileSystem::copyFile(const std::string& source,
                                                          const std::string& target) {
  return getInner().copyFile(resolve(source), resolve(target));
}

bool CaseFoldingFileSystem::writeNewFile(const std::string& path, std::string_view bytes) {
  return getInner().writeNewFile(resolve(path), bytes);
}

std::optional<CopiedFile> CaseFoldingFileSystem::copyToNewFile(const std::string& source,
                                                               const std::string& target) {
  return getInner().copyToNewFile(resolve(source), resolve(target));
}

Confinement CaseFoldingFileSystem::confine(const std::string& folder) {
  return getInner().confine(resolve(folder));
}

bool CaseFoldingFileSystem::moveFileReplacing(const std::string& source,
                                              const std::string& target) {
  // The target is resolved too, so one that exists in another letter case is reached under its
  // existing spelling.
  return getInner().moveFileReplacing(resolve(source), resolve(target));
}

bool CaseFoldingFileSystem::copyWriteTime(const std::string& model, const std::string& target) {
  return getInner().copyWriteTime(resolve(model), resolve(target));
}

bool CaseFoldingFileSystem::flushFile(const std::string& path) {
  return getInner().flushFile(resolve(path));
}

bool CaseFoldingFileSystem::flushFolder(const std::string& path) {
  return getInner().flushFolder(resolve(path));
}

bool CaseFoldingFileSystem::readAhead(const std::string& path) {
  return getInner().readAhead(resolve(path));
}

std::unique_ptr<FileLock> CaseFoldingFileSystem::tryLockFile(const std::string& path, bool& busy) {
  return getInner().tryLockFile(resolve(path), busy);
}

}  // namespace platform::testing
