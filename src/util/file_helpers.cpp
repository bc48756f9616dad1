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
/// "~" + a few hex digits near the path limit, so that the temporary file
/// fits wherever the target itself fits.
std::size_t TemporaryNameLength(std::size_t folderLength, std::size_t nameLength) {
  const std::size_t room =
      std::max(folderLength < kMaxPathLength ? kMaxPathLength - folderLength : 0, nameLength);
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

/// Gives a taken temporary path back when the replacement is over.
class HeldTemporary {
 public:
  explicit HeldTemporary(std::string path) : _Path(std::move(path)) {}
  ~HeldTemporary() { InUse().release(_Path); }
  HeldTemporary(const HeldTemporary&) = delete;
  HeldTemporary& operator=(const HeldTemporary&) = delete;
  const std::string& path() const { return _Path; }

 private:
  std::string _Path;
};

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

/// A name beside `target` that nothing holds yet (see TemporaryNameLength);
/// absent when every name tried is taken, since writing through a taken name
/// would replace a file that is not ours. The name is held (see
/// TemporariesInUse) until the caller's HeldTemporary gives it back.
std::optional<std::string> TemporaryPathBeside(const std::string& target,
                                               platform::FileSystem& fileSystem) {
  const std::size_t split = target.rfind('\\');
  const std::size_t folderLength = split == std::string::npos ? 0 : split + 1;
  const std::size_t nameLength = target.size() - folderLength;
  FreedTemporary& freed = LastFreedTemporary();
  if (CanReuse(freed, fileSystem, target, folderLength, nameLength) && InUse().take(freed.path)) {
    std::string reused = std::move(freed.path);
    freed = FreedTemporary{};
    return reused;
  }
  const std::string folder = target.substr(0, folderLength);
  const std::size_t length = TemporaryNameLength(folderLength, nameLength);
  const std::size_t digits = length == kFullTemporaryNameLength ? 8 : length - 1;
  const std::uint32_t nameSpace = digits < 8 ? 1u << (4 * digits) : 0;
  const bool exhaustive = nameSpace != 0 && nameSpace <= kExhaustiveNameSpace;
  const std::uint32_t attempts = exhaustive ? nameSpace : kRandomAttempts;
  const std::uint32_t start = NextSerial();
  for (std::uint32_t attempt = 0; attempt < attempts; ++attempt) {
    const std::uint32_t serial = exhaustive ? start + attempt : NextSerial();
    std::string candidate = length == kFullTemporaryNameLength
                                ? folder + "~dc" + Hex(serial, 8) + ".tmp"
                                : folder + "~" + Hex(serial, digits);
    if (fileSystem.attributes(candidate).empty() && InUse().take(candidate)) return candidate;
  }
  return std::nullopt;
}

/// Remembers a temporary path that was just moved into place.
void Freed(platform::FileSystem& fileSystem, std::string temporary) {
  LastFreedTemporary() = FreedTemporary{&fileSystem, std::move(temporary)};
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
  std::optional<std::string> temporary = TemporaryPathBeside(target, fileSystem);
  if (!temporary) return {platform::FileExistsError()};
  const HeldTemporary held(std::move(*temporary));
  const std::optional<platform::CopiedFile> copied = fileSystem.copyFile(source, held.path());
  if (!copied) return {Discard(fileSystem, held.path())};
  if (!IsWholeCopy(*copied)) {
    fileSystem.deleteFile(held.path());
    return {0, true};
  }
  if (!fileSystem.moveFileReplacing(held.path(), target)) return {Discard(fileSystem, held.path())};
  Freed(fileSystem, held.path());
  return {};
}

std::uint32_t MakeFolder(platform::FileSystem& fileSystem, const std::string& path) {
  if (fileSystem.createDirectory(path)) return 0;
  const std::uint32_t error = fileSystem.lastError();
  return IsFolderAt(fileSystem, path) ? 0 : error;
}

bool IsFolderAt(platform::FileSystem& fileSystem, const std::string& path, bool linkAccepted) {
  const std::string letters = fileSystem.attributes(path);
  if (letters.empty() || letters[0] != 'D') return false;
  return linkAccepted || letters.find('L') == std::string::npos;
}

std::optional<std::string> ReadWholeFile(platform::FileSystem& fileSystem, const std::string& path,
                                         std::uint32_t& error) {
  std::optional<std::string> content = fileSystem.readFile(path);
  error = content ? 0 : fileSystem.lastError();
  return content;
}

bool WriteWholeFile(platform::FileSystem& fileSystem, const std::string& path,
                    const std::string& text, std::uint32_t& error, const std::string& timeOf) {
  std::optional<std::string> temporary = TemporaryPathBeside(path, fileSystem);
  if (!temporary) {
    error = platform::FileExistsError();
    return false;
  }
  const HeldTemporary held(std::move(*temporary));
  if (!fileSystem.writeFile(held.path(), text) ||
      (!timeOf.empty() && !fileSystem.copyWriteTime(timeOf, held.path())) ||
      !fileSystem.moveFileReplacing(held.path(), path)) {
    error = Discard(fileSystem, held.path());
    return false;
  }
  Freed(fileSystem, held.path());
  error = 0;
  return true;
}

}  // namespace deploycore
