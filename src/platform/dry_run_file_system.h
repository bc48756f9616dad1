#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"
#include "platform/wildcard_match.h"

namespace platform {

/// A file system for dry runs: reads go to the real (inner) file system,
/// changes are only pretended. Every change that succeeds is kept in memory
/// (folders created, files written, copied, moved or deleted) and later
/// queries answer as if it had been made, so a whole publishing run behaves
/// as on disk while nothing on disk changes.
///
///   platform::DryRunFileSystem dryRun(platform::NativeFileSystem());
///   ... publish on dryRun ...
///
/// A pretended change succeeds where its preconditions hold as far as paths
/// tell (the parent folder exists, a removed folder is empty, a deleted file
/// exists); failures that only the disk would show (permissions, a full disk)
/// do not happen. A written file counts as newer than every real file, until
/// copyWriteTime gives it the time of another.
///
/// What no pretended change can alter (confinement, letter case, error
/// texts) passes on to the real file system as it is.
class DryRunFileSystem : public ForwardingFileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  /// How many changes were pretended (each created folder, written, copied,
  /// moved or deleted entry once).
  std::size_t getChangeCount() const { return _ChangeCount; }

  using FileSystem::listDirectory;
  std::vector<DirectoryRow> listDirectory(const std::string& mask,
                                          const std::optional<std::string>& selection,
                                          ListingGaps& gaps) override;
  FileAttributes attributes(const std::string& path) override;
  std::optional<DirectoryRow> entryRow(const std::string& path) override;
  bool fileExists(const std::string& path) override;
  int compareWriteTimes(const std::string& first, const std::string& second) override;
  bool createDirectory(const std::string& path) override;
  bool removeDirectory(const std::string& path) override;
  bool deleteFile(const std::string& path) override;
  std::optional<std::string> readFile(const std::string& path) override;
  bool writeFile(const std::string& path, std::string_view bytes) override;
  std::optional<CopiedFile> copyFile(const std::string& source, const std::string& target) override;
  /// No other program sees the pretended entries, so a new file is pretended
  /// as any other.
  bool writeNewFile(const std::string& path, std::string_view bytes) override {
    return writeFile(path, bytes);
  }
  std::optional<CopiedFile> copyToNewFile(const std::string& source,
                                          const std::string& target) override {
    return copyFile(source, target);
  }
  /// A pretended copy reads nothing, so nothing is read ahead for it.
  bool readAhead(const std::string&) override { return false; }
  bool moveFileReplacing(const std::string& source, const std::string& target) override;
  bool copyWriteTime(const std::string& model, const std::string& target) override;
  /// Nothing reaches the disk, so there is nothing to flush: true for a file
  /// or folder that exists as far as the pretended changes tell.
  bool flushFile(const std::string& path) override;
  bool flushFolder(const std::string& path) override;
  /// A pretended lock file would lock nothing real: no other program sees
  /// the pretended changes, and the real file is never made.
  std::unique_ptr<FileLock> tryLockFile(const std::string& path, bool& busy) override {
    return FileSystem::tryLockFile(path, busy);
  }
  std::uint32_t lastError() override;
  /// The pretended entries are kept in plain maps: one thread at a time.
  bool concurrentSafe() const override { return false; }

 private:
  enum class Kind { Deleted, Folder, File };

  /// Where a file's last-write time comes from: a real file, or else the
  /// order of the pretended writes (a written file is newer than every real one).
  struct WriteTime {
    std::optional<std::string> realPath;
    std::uint64_t sequence = 0;
  };

  /// A pretended entry. A file's content is either a real file that was
  /// copied (`copiedFrom`) or bytes that were written.
  struct Entry {
    Kind kind = Kind::Deleted;
    DirectoryRow row;
    std::optional<std::string> copiedFrom;
    std::string bytes;
    std::uint64_t writeSequence = 0;  ///< order of writes, for time comparisons
    /// The time copyWriteTime gave it; else that of `copiedFrom`, or its write.
    std::optional<WriteTime> givenTime;
  };

  /// What a path holds once the pretended changes are taken into account.
  enum class Presence { Real, Absent, Folder, File };
  struct Lookup {
    Presence presence;
    Entry* entry;  ///< the pretended entry (Folder, File), else nullptr
  };

  /// What a file's content is: a real file, or pretended bytes.
  struct Content {
    std::optional<std::string> realPath;
    const Entry* written = nullptr;
  };

  /// The key of `path` among the pretended entries: letter case folded where
  /// the inner file system ignores it.
  std::string keyOf(std::string_view path) const;
  Lookup find(const std::string& path);
  /// True when `path` is a folder (pretended or real).
  bool isFolder(const std::string& path);
  /// The content of an existing file; absent when there is none.
  std::optional<Content> contentOf(const std::string& path);
  /// The last-write time of an existing file; absent when there is none.
  std::optional<WriteTime> writeTimeOf(const std::string& path);
  /// Checks that a file may be put at `target`: its folder exists and it is no folder.
  bool canPutFileAt(const std::string& target);
  /// Records `entry` at `path` and in its parent's list of pretended children.
  void put(const std::string& path, Entry entry);
  /// Records that `path` no longer exists.
  void remove(const std::string& path);
  /// The pretended entries directly in one folder that match `pattern`.
  void addPretendedChildren(const std::string& folderKey, const ListingMask& wanted,
                            bool withFolders, std::unordered_set<std::string>& seen,
                            std::vector<DirectoryRow>& rows);
  /// The row a real file shows in a listing of its folder; absent for a folder.
  std::optional<DirectoryRow> realRowOf(const std::string& path);

  bool fail(std::uint32_t code);
  /// Lets the inner system's error code answer lastError again.
  void passOn() { _OwnError.reset(); }

  std::unordered_map<std::string, Entry> _Entries;  ///< by folded path key
  std::unordered_map<std::string, std::unordered_set<std::string>>
      _Children;  ///< folder key -> child keys
  std::optional<std::uint32_t> _OwnError;
  std::uint64_t _WriteSequence = 0;
  std::size_t _ChangeCount = 0;
};

}  // namespace platform
