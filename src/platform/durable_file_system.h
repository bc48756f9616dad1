#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"

namespace platform {

/// A folder whose entries could not be flushed, and why.
struct FolderFlushFailure {
  std::string path;
  std::uint32_t error = 0;
};

/// A file system whose changes survive a power loss. Every file written or
/// copied is flushed before the call returns, so before a caller that writes
/// beside the target moves it into place: a file that appears under its name
/// has its content on disk. Every folder whose entries changed (a file moved
/// into it, a folder made or removed in it, a file deleted) is flushed by
/// `flushChangedFolders`, once per folder, when the run is over.
///
///   platform::DurableFileSystem durable(platform::NativeFileSystem());
///   ... publish on durable ...
///   if (auto failure = durable.flushChangedFolders()) ...
class DurableFileSystem : public ForwardingFileSystem {
 public:
  explicit DurableFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  /// Flushes each folder changed since the last call; the first failure, if
  /// any (the other folders are flushed still).
  std::optional<FolderFlushFailure> flushChangedFolders();

  using FileSystem::listDirectory;
  bool createDirectory(const std::string& path) override;
  bool removeDirectory(const std::string& path) override;
  bool deleteFile(const std::string& path) override;
  bool writeFile(const std::string& path, std::string_view bytes) override;
  std::optional<CopiedFile> copyFile(const std::string& source, const std::string& target) override;
  bool writeNewFile(const std::string& path, std::string_view bytes) override;
  std::optional<CopiedFile> copyToNewFile(const std::string& source,
                                          const std::string& target) override;
  bool moveFileReplacing(const std::string& source, const std::string& target) override;
  bool copyWriteTime(const std::string& model, const std::string& target) override;

 private:
  /// Notes the folder that holds `path` as changed.
  void changedIn(const std::string& path);

  std::mutex _NotedLock;                     ///< guards the two below
  std::vector<std::string> _ChangedFolders;  ///< in the order first changed
  std::unordered_set<std::string> _Noted;    ///< the changed folders not flushed nor removed
};

}  // namespace platform
