/*
 * Wraps a file system so that tests can make chosen calls fail, run an action just before a call,
 * or change a file while it is copied. The forwarding methods first go through enter(), which logs
 * the call, looks for a matching fault and, if there is none, runs a waiting hook. A fault either
 * throws from enter() or makes the method return its failure value, with the code kept per thread
 * for lastError(). The log, faults, hooks and changes share one lock, which is released before
 * hooks, copy actions and inner calls run.
 */
#include "platform/testing/fault_injecting_file_system.h"

#include <algorithm>
#include <new>
#include <utility>

namespace platform::testing {

namespace {

/// The code of the last call that a fault failed on this thread, and the
/// decorator it went through; cleared by the next call that passes.
struct InjectedError {
  // Only compared with a decorator's own address and not dereferenced, so it may outlive the
  // object.
  const FaultInjectingFileSystem* by = nullptr;
  std::uint32_t code = 0;
};
// One slot per thread: a fault on one thread does not show in lastError() on another, and a later
// fault through a second decorator replaces the first one's code.
thread_local InjectedError t_Injected;

}  // namespace

const char* NameOf(FileOperation operation) {
  switch (operation) {
    case FileOperation::ListDirectory:
      return "ListDirectory";
    case FileOperation::Attributes:
      return "Attributes";
    case FileOperation::FileExists:
      return "FileExists";
    case FileOperation::CompareWriteTimes:
      return "CompareWriteTimes";
    case FileOperation::CreateDirectory:
      return "CreateDirectory";
    case FileOperation::RemoveDirectory:
      return "RemoveDirectory";
    case FileOperation::DeleteFile:
      return "DeleteFile";
    case FileOperation::ReadFile:
      return "ReadFile";
    case FileOperation::WriteFile:
      return "WriteFile";
    case FileOperation::CopyFile:
      return "CopyFile";
    case FileOperation::MoveFileReplacing:
      return "MoveFileReplacing";
    case FileOperation::CopyWriteTime:
      return "CopyWriteTime";
    case FileOperation::FlushFile:
      return "FlushFile";
    case FileOperation::FlushFolder:
      return "FlushFolder";
  }
  // Reached only for a value outside the enumerators above. The switch has no default label, so
  // compilers that check switches can warn when an enumerator is added without a name.
  return "?";
}

void FaultInjectingFileSystem::failOn(FileOperation operation, std::string path,
                                      std::uint32_t errorCode, FaultMode mode) {
  // The whole path must be equal, letter case included. For calls with two paths, either one may
  // match.
  failWhere(
      operation,
      [path = std::move(path)](const std::string& candidate) { return candidate == path; },
      errorCode, mode);
}

void FaultInjectingFileSystem::failOnPathContaining(FileOperation operation, std::string fragment,
                                                    std::uint32_t errorCode, FaultMode mode) {
  failWhere(
      operation,
      [fragment = std::move(fragment)](const std::string& candidate) {
        // An empty fragment is found in every path and so fails every call of the operation.
        return candidate.find(fragment) != std::string::npos;
      },
      errorCode, mode);
}

void FaultInjectingFileSystem::failWhere(FileOperation operation, PathPredicate matches,
                                         std::uint32_t errorCode, FaultMode mode) {
  const std::lock_guard<std::mutex> lock(_Lock);
  _Faults.push_back({operation, std::move(matches), errorCode, mode});
}

std::vector<std::string> FaultInjectingFileSystem::pathsOf(FileOperation operation) const {
  const std::lock_guard<std::mutex> lock(_Lock);
  std::vector<std::string> paths;
  // Paths come in call order with repeats kept, and calls that a fault failed are among them. Only
  // the first path of a two-path call is given, which for a copy is the source.
  for (const FileCall& call : _Calls) {
    if (call.operation == operation) paths.push_back(call.path);
  }
  return paths;
}

std::size_t FaultInjectingFileSystem::countOf(FileOperation operation) const {
  const std::lock_guard<std::mutex> lock(_Lock);
  return static_cast<std::size_t>(
      std::count_if(_Calls.begin(), _Calls.end(),
                    [&](const FileCall& call) { return call.operation == operation; }));
}

std::optional<FaultInjectingFileSystem::Fired> FaultInjectingFileSystem::enter(
    FileOperation operation, const std::string& path, const std::string& secondPath) {
  std::optional<Fired> fired;
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    // Logged before the faults are looked at, so a failed call counts like one that passes.
    _Calls.push_back({operation, path, secondPath});
    // Faults are tried in the order they were added and the first match ends the search. Two
    // throwing faults on one path therefore fire on two successive calls.
    for (Fault& fault : _Faults) {
      if (fault.operation != operation || fault.spent) continue;
      // The predicate runs under the lock, which is not recursive, so it must not call back into
      // this object. An empty second path means the call has only one and is not offered to the
      // predicate.
      if (fault.matches(path) || (!secondPath.empty() && fault.matches(secondPath))) {
        // Throwing modes fire once, so cleanup or a retry that repeats the call is not hit by the
        // same fault again. The other modes go on failing each matching call.
        fault.spent = fault.mode == FaultMode::Throws || fault.mode == FaultMode::OutOfMemory;
        ++_FaultCount;
        fired = Fired{fault.errorCode, fault.mode};
        break;
      }
    }
  }
  if (!fired) {
    // A call that passes clears only this decorator's own code, so that lastError() asks the inner
    // system again; the code of another decorator stays.
    if (t_Injected.by == this) t_Injected = {};
    _runHook(operation, path, secondPath);
    return fired;
  }
  // Thrown after the lock is released, and before the caller reaches the inner system.
  if (fired->mode == FaultMode::Throws) throw InjectedException(path);
  if (fired->mode == FaultMode::OutOfMemory) throw std::bad_alloc();
  t_Injected = {this, fired->errorCode};
  return fired;
}

std::vector<DirectoryRow> FaultInjectingFileSystem::listDirectory(
    const std::string& mask, const std::optional<std::string>& selection, ListingGaps& gaps) {
  // Reset first, so that gaps left from an earlier listing do not mix with the injected error.
  gaps = ListingGaps{};
  if (const std::optional<Fired> fault = enter(FileOperation::ListDirectory, mask)) {
    gaps.error = fault->errorCode;
    return {};
  }
  return getInner().listDirectory(mask, selection, gaps);
}

FileAttributes FaultInjectingFileSystem::attributes(const std::string& path) {
  if (enter(FileOperation::Attributes, path)) return {};
  return getInner().attributes(path);
}

std::optional<DirectoryRow> FaultInjectingFileSystem::entryRow(const std::string& path) {
  // Counts as a listing: faults, hooks and counts for ListDirectory apply here too, matched
  // against the entry's path instead of a mask.
  if (enter(FileOperation::ListDirectory, path)) return std::nullopt;
  return getInner().entryRow(path);
}

bool FaultInjectingFileSystem::fileExists(const std::string& path) {
  if (enter(FileOperation::FileExists, path)) return false;
  return getInner().fileExists(path);
}

int FaultInjectingFileSystem::compareWriteTimes(const std::string& first,
                                                const std::string& second) {
  // The result has no separate value for failure, so the injected code is found through
  // lastError().
  if (enter(FileOperation::CompareWriteTimes, first, second)) return 1;
  return getInner().compareWriteTimes(first, second);
}

bool FaultInjectingFileSystem::createDirectory(const std::string& path) {
  if (enter(FileOperation::CreateDirectory, path)) return false;
  return getInner().createDirectory(path);
}

bool FaultInjectingFileSystem::removeDirectory(const std::string& path) {
  if (enter(FileOperation::RemoveDirectory, path)) return false;
  return getInner().removeDirectory(path);
}

bool FaultInjectingFileSystem::deleteFile(const std::string& path) {
  if (enter(FileOperation::DeleteFile, path)) return false;
  return getInner().deleteFile(path);
}

std::optional<std::string> FaultInjectingFileSystem::readFile(const std::string& path) {
  if (enter(FileOperation::ReadFile, path)) return std::nullopt;
  return getInner().readFile(path);
}

void FaultInjectingFileSystem::beforeCall(FileOperation operation, PathPredicate matches,
                                          std::function<void(const std::string& path)> action) {
  const std::lock_guard<std::mutex> lock(_Lock);
  _Hooks.push_back({operation, std::move(matches), std::move(action)});
}

void FaultInjectingFileSystem::_runHook(FileOperation operation, const std::string& path,
                                        const std::string& secondPath) {
  std::function<void(const std::string&)> action;
  std::string matchedPath;
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    // At most one hook runs per call, the first added that matches; the first path is tried before
    // the second, and the action receives the one that matched.
    for (auto hook = _Hooks.begin(); hook != _Hooks.end(); ++hook) {
      if (hook->operation != operation) continue;
      const std::string* matched = hook->matches(path) ? &path : nullptr;
      if (matched == nullptr && !secondPath.empty() && hook->matches(secondPath)) {
        matched = &secondPath;
      }
      if (matched == nullptr) continue;
      action = std::move(hook->action);
      matchedPath = *matched;
      // Removed before it runs, so a hook acts once and its action can make the same call without
      // starting itself again. Erasing invalidates the iterator, hence the break.
      _Hooks.erase(hook);
      break;
    }
  }
  // Outside the lock: the action may call this file system itself.
  if (action) action(matchedPath);
}

bool FaultInjectingFileSystem::writeFile(const std::string& path, std::string_view bytes) {
  return _write(path, bytes, false);
}

bool FaultInjectingFileSystem::writeNewFile(const std::string& path, std::string_view bytes) {
  return _write(path, bytes, true);
}

bool FaultInjectingFileSystem::_write(const std::string& path, std::string_view bytes, bool toNew) {
  if (const std::optional<Fired> fault = enter(FileOperation::WriteFile, path)) {
    // The first half, rounded down, reaches the target before the failure is reported: of 5 bytes,
    // 2 are written. This goes straight to the inner system and so is not logged as a further
    // call.
    if (fault->mode == FaultMode::Halfway)
      getInner().writeFile(path, bytes.substr(0, bytes.size() / 2));
    return false;
  }
  return toNew ? getInner().writeNewFile(path, bytes) : getInner().writeFile(path, bytes);
}

std::optional<CopiedFile> FaultInjectingFileSystem::copyFile(const std::string& source,
                                                             const std::string& target) {
  return _copy(source, target, false);
}

std::optional<CopiedFile> FaultInjectingFileSystem::copyToNewFile(const std::string& source,
                                                                  const std::string& target) {
  return _copy(source, target, true);
}

std::optional<CopiedFile> FaultInjectingFileSystem::_copy(const std::string& source,
                                                          const std::string& target, bool toNew) {
  if (const std::optional<Fired> fault = enter(FileOperation::CopyFile, source, target)) {
    if (fault->mode == FaultMode::Halfway) {
      // Half a copy is made from the source's bytes, as in _write. When the source cannot be read,
      // the target is left untouched.
      const std::optional<std::string> bytes = getInner().readFile(source);
      if (bytes)
        getInner().writeFile(target, std::string_view(*bytes).substr(0, bytes->size() / 2));
    }
    return std::nullopt;
  }
  bool changes = false;
  std::function<void()> before;
  std::function<void()> after;
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    // The source must be spelled exactly as it was registered. The entry stays in the list, so the
    // change happens at each copy of that source, and the first one registered for it wins.
    const auto change = std::find_if(_Changes.begin(), _Changes.end(),
                                     [&](const Change& c) { return c.source == source; });
    if (change != _Changes.end()) {
      changes = true;
      // Copied out so that both actions run without the lock and may use this file system
      // themselves.
      before = change->before;
      after = change->after;
    }
  }
  const auto copy = [&] {
    return toNew ? getInner().copyToNewFile(source, target) : getInner().copyFile(source, target);
  };
  if (!changes) return copy();
  // The order makes the file seem to change under the copy: its state is taken before the first
  // action and again after the second. If the first action grows the source from 3 to 5 bytes, the
  // copy has 5, while the opened state says 3 and the read state 5.
  const std::optional<FileState> opened = listedState(source);
  // Both actions are called unconditionally, so neither may be empty: calling an empty
  // std::function throws std::bad_function_call.
  before();
  std::optional<CopiedFile> copied = copy();
  after();
  const std::optional<FileState> read = listedState(source);
  // The states are replaced only as a pair. If an action removed the source, say, the result keeps
  // those the inner copy reported.
  if (copied && opened && read) {
    copied->opened = *opened;
    copied->read = *read;
  }
  return copied;
}

std::optional<FileState> FaultInjectingFileSystem::listedState(const std::string& path) {
  // Without a separator rfind gives npos, and adding 1 wraps to 0, so the whole path is the name.
  const std::string name = path.substr(path.rfind('\\') + 1);
  // The path itself serves as the mask. The name is compared exactly, so a row in another letter
  // case is no match.
  for (const DirectoryRow& row : getInner().listDirectory(path, std::nullopt)) {
    if (row.name == name) return FileState{row.size, row.writeStamp};
  }
  return std::nullopt;
}

void FaultInjectingFileSystem::changeDuringCopy(std::string source, std::function<void()> before,
                                                std::function<void()> after) {
  const std::lock_guard<std::mutex> lock(_Lock);
  _Changes.push_back({std::move(source), std::move(before), std::move(after)});
}

bool FaultInjectingFileSystem::moveFileReplacing(const std::string& source,
                                                 const std::string& target) {
  if (enter(FileOperation::MoveFileReplacing, source, target)) return false;
  return getInner().moveFileReplacing(source, target);
}

bool FaultInjectingFileSystem::copyWriteTime(const std::string& model, const std::string& target) {
  // The target goes first, unlike in a copy, so pathsOf() lists the files whose time is set and
  // not their models.
  if (enter(FileOperation::CopyWriteTime, target, model)) return false;
  return getInner().copyWriteTime(model, target);
}

bool FaultInjectingFileSystem::flushFile(const std::string& path) {
  if (enter(FileOperation::FlushFile, path)) return false;
  return getInner().flushFile(path);
}

bool FaultInjectingFileSystem::flushFolder(const std::string& path) {
  if (enter(FileOperation::FlushFolder, path)) return false;
  return getInner().flushFolder(path);
}

std::uint32_t FaultInjectingFileSystem::lastError() {
  // When this decorator has no code pending on the thread, the question goes inward, where another
  // decorator may answer with its own.
  return t_Injected.by == this ? t_Injected.code : getInner().lastError();
}

}  // namespace platform::testing
