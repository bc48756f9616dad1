#include "util/file_helpers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "platform/file_system.h"
#include "platform/native_path.h"
#include "util/path_operations.h"
#include "util/text.h"

namespace deploycore {

namespace {

/// "~dc" + 8 hex digits + ".tmp".
constexpr std::size_t kFullTemporaryNameLength = 15;

/// Each thread steps a sequence of its own, from a seed of its own.
std::uint32_t NextSerial() {
  thread_local std::uint32_t serial = std::random_device{}();
  serial = serial * 1664525u + 1013904223u;
  return serial;
}

std::string Hex(std::uint32_t value, std::size_t digits) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return std::string(text + 8 - digits, digits);
}

/// The length of the temporary name for a target: short, and shrinking to
/// "~" + a few hex digits near the longest path the system takes, so that the
/// temporary file fits wherever the target itself fits.
std::size_t TemporaryNameLength(std::size_t folderLength, std::size_t nameLength) {
  constexpr std::size_t kLongest = platform::kLongestPath;
  const std::size_t room =
      std::max(folderLength < kLongest ? kLongest - folderLength : 0, nameLength);
  return room >= kFullTemporaryNameLength ? kFullTemporaryNameLength
                                          : std::clamp<std::size_t>(room, 2, 9);
}

/// The temporary path that the thread's last replacement moved into place, so
/// free again: its next replacement in that folder, on that file system,
/// takes it without asking the disk (one probe per folder instead of one per
/// file).
struct FreedTemporary {
  const platform::FileSystem* fileSystem = nullptr;
  std::string path;
};

FreedTemporary& LastFreedTemporary() {
  thread_local FreedTemporary freed;
  return freed;
}

/// The temporary paths that replacements of this process are using: from the
/// probe that finds a name free to the move that frees it again, no other
/// thread may take it. In shards by path, each with its own lock: every copy
/// takes and gives back a name, and workers copying at once would otherwise
/// all wait for one lock.
class TemporariesInUse {
 public:
  bool take(const std::string& path) {
    Shard& shard = shardOf(path);
    const std::lock_guard<std::mutex> lock(shard.lock);
    return shard.paths.insert(path).second;
  }
  void release(const std::string& path) {
    Shard& shard = shardOf(path);
    const std::lock_guard<std::mutex> lock(shard.lock);
    shard.paths.erase(path);
  }

 private:
  static constexpr std::size_t kShards = 64;
  struct Shard {
    std::mutex lock;
    std::unordered_set<std::string> paths;
  };
  Shard& shardOf(const std::string& path) {
    return _Shards[std::hash<std::string>{}(path) % kShards];
  }

  std::array<Shard, kShards> _Shards;
};

TemporariesInUse& InUse() {
  static TemporariesInUse inUse;
  return inUse;
}

/// The freed temporary path when it can serve `target`: same file system,
/// same folder, a name of the length this target needs, and not the
/// target's own name.
bool CanReuse(const FreedTemporary& freed, const platform::FileSystem& fileSystem,
              const std::string& target, std::size_t folderLength, std::size_t nameLength) {
  if (freed.fileSystem != &fileSystem || freed.path.size() <= folderLength) return false;
  if (freed.path.compare(0, folderLength, target, 0, folderLength) != 0) return false;
  const std::string_view name = std::string_view(freed.path).substr(folderLength);
  return name.find('\\') == std::string_view::npos &&
         name.size() == TemporaryNameLength(folderLength, nameLength) &&
         !EqualsIgnoreCase(name, std::string_view(target).substr(folderLength));
}

/// Up to this many names of a short temporary name's kind are tried one by
/// one, so a crowded folder near the path limit still finds a free one.
constexpr std::uint32_t kExhaustiveNameSpace = 4096;
/// Random names tried for the longer kinds before giving up.
constexpr int kRandomAttempts = 16;

/// The names beside `target` that a temporary file may take, one after the
/// other (see TemporaryNameLength): first the one the thread freed last, when
/// it can serve, then fresh ones. Each is held (see TemporariesInUse) from
/// the call that hands it out until the next call or the end. The caller
/// makes its file with writeNewFile or copyToNewFile, which never open what
/// is there: on FileExistsError() it takes the next name, so whatever another
/// program put at a name (a link to a file of its own) is never written
/// through, and never moved into the target's place.
class TemporaryNames {
 public:
  TemporaryNames(const std::string& target, platform::FileSystem& fileSystem)
      : _FileSystem(fileSystem) {
    const std::size_t split = target.rfind('\\');
    const std::size_t folderLength = split == std::string::npos ? 0 : split + 1;
    const std::size_t nameLength = target.size() - folderLength;
    _Folder = target.substr(0, folderLength);
    _Length = TemporaryNameLength(folderLength, nameLength);
    _Digits = _Length == kFullTemporaryNameLength ? 8 : _Length - 1;
    const std::uint32_t nameSpace = _Digits < 8 ? 1u << (4 * _Digits) : 0;
    _Exhaustive = nameSpace != 0 && nameSpace <= kExhaustiveNameSpace;
    _Attempts = _Exhaustive ? nameSpace : kRandomAttempts;
    _Start = NextSerial();
    FreedTemporary& freed = LastFreedTemporary();
    _Freed = CanReuse(freed, fileSystem, target, folderLength, nameLength) ? std::move(freed.path)
                                                                           : std::string();
    freed = FreedTemporary{};
  }
  ~TemporaryNames() { _let(); }
  TemporaryNames(const TemporaryNames&) = delete;
  TemporaryNames& operator=(const TemporaryNames&) = delete;

  /// The next name to try; absent when every name was tried.
  const std::string* next() {
    _let();
    if (!_Freed.empty()) {
      _Held = std::move(_Freed);
      _Freed.clear();
      if (InUse().take(_Held)) return &_Held;
      _Held.clear();
    }
    while (_Attempt < _Attempts) {
      const std::uint32_t serial = _Exhaustive ? _Start + _Attempt : NextSerial();
      ++_Attempt;
      _Held = _Length == kFullTemporaryNameLength ? _Folder + "~dc" + Hex(serial, 8) + ".tmp"
                                                  : _Folder + "~" + Hex(serial, _Digits);
      if (InUse().take(_Held)) return &_Held;
    }
    _Held.clear();
    return nullptr;
  }
  /// The name last handed out is free again once moved into place: the
  /// thread's next replacement in this folder may take it first.
  void freed() { LastFreedTemporary() = FreedTemporary{&_FileSystem, _Held}; }

 private:
  void _let() {
    if (!_Held.empty()) InUse().release(_Held);
    _Held.clear();
  }

  platform::FileSystem& _FileSystem;
  std::string _Folder;
  std::size_t _Length = 0;
  std::size_t _Digits = 0;
  bool _Exhaustive = false;
  std::uint32_t _Attempts = 0;
  std::uint32_t _Attempt = 0;
  std::uint32_t _Start = 0;
  std::string _Freed;
  std::string _Held;
};

/// Makes a new temporary file beside the target with `make` (true when made),
/// under the first free name; that name, or nullptr when every name was taken
/// (FileExistsError()) or `make` failed otherwise (its error code left).
template <typename Make>
const std::string* MakeTemporary(TemporaryNames& names, platform::FileSystem& fileSystem, Make make,
                                 bool& made) {
  made = false;
  while (const std::string* name = names.next()) {
    if (make(*name)) {
      made = true;
      return name;
    }
    if (fileSystem.lastError() != platform::FileExistsError()) return name;
  }
  return nullptr;
}

/// Removes a temporary file after the failed step whose error code it gives.
std::uint32_t Discard(platform::FileSystem& fileSystem, const std::string& temporary) {
  const std::uint32_t error = fileSystem.lastError();
  fileSystem.deleteFile(temporary);
  return error;
}

/// True when the source did not change while it was copied (its state once
/// read is the one it was opened with) and the copy has the size it had.
bool IsWholeCopy(const platform::CopiedFile& copied) {
  return copied.read == copied.opened && copied.bytes == copied.opened.size;
}

}  // namespace

CopyOutcome CopyFileReplacing(platform::FileSystem& fileSystem, const std::string& source,
                              const std::string& target) {
  TemporaryNames names(target, fileSystem);
  std::optional<platform::CopiedFile> copied;
  bool made = false;
  const std::string* temporary = MakeTemporary(
      names, fileSystem,
      [&](const std::string& name) {
        copied = fileSystem.copyToNewFile(source, name);
        return copied.has_value();
      },
      made);
  if (temporary == nullptr) return {platform::FileExistsError()};
  if (!made) return {Discard(fileSystem, *temporary)};
  if (!IsWholeCopy(*copied)) {
    fileSystem.deleteFile(*temporary);
    return {0, true};
  }
  if (!fileSystem.moveFileReplacing(*temporary, target)) return {Discard(fileSystem, *temporary)};
  names.freed();
  return {0, false, copied->bytes};
}

std::uint32_t MakeFolder(platform::FileSystem& fileSystem, const std::string& path) {
  if (fileSystem.createDirectory(path)) return 0;
  const std::uint32_t error = fileSystem.lastError();
  return IsFolderAt(fileSystem, path) ? 0 : error;
}

bool IsFolderAt(platform::FileSystem& fileSystem, const std::string& path, bool linkAccepted) {
  const platform::FileAttributes attributes = fileSystem.attributes(path);
  if (!attributes.isFolder()) return false;
  return linkAccepted || !attributes.isLink();
}

std::optional<std::string> ReadWholeFile(platform::FileSystem& fileSystem, const std::string& path,
                                         std::uint32_t& error) {
  std::optional<std::string> content = fileSystem.readFile(path);
  error = content ? 0 : fileSystem.lastError();
  return content;
}

bool WriteWholeFile(platform::FileSystem& fileSystem, const std::string& path,
                    const std::string& text, std::uint32_t& error, const std::string& timeOf) {
  return WriteWholeFile(fileSystem, path, text, error,
                        [&](const std::string& temporary) -> std::uint32_t {
                          if ((!timeOf.empty() && !fileSystem.copyWriteTime(timeOf, temporary)) ||
                              !fileSystem.moveFileReplacing(temporary, path)) {
                            return fileSystem.lastError();
                          }
                          return 0;
                        });
}

bool WriteWholeFile(platform::FileSystem& fileSystem, const std::string& path,
                    const std::string& text, std::uint32_t& error, const MoveIntoPlace& moveIn) {
  TemporaryNames names(path, fileSystem);
  bool made = false;
  const std::string* temporary = MakeTemporary(
      names, fileSystem,
      [&](const std::string& name) { return fileSystem.writeNewFile(name, text); }, made);
  if (temporary == nullptr) {
    error = platform::FileExistsError();
    return false;
  }
  if (!made) {
    error = Discard(fileSystem, *temporary);
    return false;
  }
  error = moveIn(*temporary);
  if (error != 0) {
    fileSystem.deleteFile(*temporary);
    return false;
  }
  names.freed();
  return true;
}

}  // namespace deploycore
