#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_attributes.h"

namespace platform {

/// One row of a directory listing.
struct DirectoryRow {
  std::string name;  ///< the entry's own name, no folder part
  std::uint64_t size = 0;
  std::string writeDate;      ///< last-write date, "YYYY-MM-DD" (UTC)
  std::string writeTime;      ///< last-write time of day, "hh:mm:ss" (UTC)
  FileAttributes attributes;  ///< exactly Folder for a plain folder
  /// The last-write time at full resolution, in the backend's own units (ns
  /// since 1970 on POSIX, 100-ns ticks since 1601 on Windows): two stamps of
  /// one backend order as `compareWriteTimes` orders the two files. Absent
  /// where the listing cannot tell the time that comparison would read.
  std::optional<std::int64_t> writeStamp;
  /// What the entry is (through a link, what it leads to): its device and
  /// file number, so that two names of one folder can be told as such. Both
  /// 0 where the backend cannot tell.
  std::uint64_t device = 0;
  std::uint64_t node = 0;
};

/// Keeps links out of the paths below a folder for as long as it lives (see
/// FileSystem::confine); empty where nothing is kept out.
using Confinement = std::shared_ptr<const void>;

/// A file's size and last-write stamp (as `DirectoryRow::writeStamp`) at one
/// moment.
struct FileState {
  std::uint64_t size = 0;
  std::optional<std::int64_t> writeStamp;
  bool operator==(const FileState&) const = default;
};

/// What a copy saw of its source (through links, of what they lead to): its
/// state when the copy opened it and once the copy had read it, and the bytes
/// the copy wrote. A source that another program rewrote meanwhile shows two
/// states, or a count of bytes that is not its size.
struct CopiedFile {
  FileState opened;
  FileState read;
  std::uint64_t bytes = 0;
};

/// What a listing could not give as rows.
struct ListingGaps {
  /// 0 when the folder was read, and when nothing exists at the mask's
  /// folder (a pattern that matches nothing is no failure); otherwise the
  /// error code of a folder that exists but could not be read.
  std::uint32_t error = 0;
  /// Entries that matched but are left out because no path text can name
  /// them (POSIX: a name holding `\`, which would read as two steps), by
  /// their own names.
  std::vector<std::string> unnamable;
};

/// An exclusive lock on a lock file, held while the object lives. The
/// operating system gives it up when the process ends, however it ends.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

/// The file-system services the core uses. Every path is a Windows path text
/// (`\` separators, a path rooted at `\` is absolute); each backend maps it to
/// what its operating system expects. An operation that fails returns false
/// (or an absent value) and leaves its error code for `lastError()`.
///
/// The core works on the one it is handed (by the driver; the C interface
/// hands in the native one). Abstract so that tests and the dry run can hand
/// in an in-memory, fault-injecting or pretending one.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// Lists the entries that `mask` names: a path whose last part may hold the
  /// wildcards * and ?; a mask ending in `\` lists every entry of that folder
  /// ("." and ".." included). Without a selection only files are listed; with
  /// the selection "D" folders too. Rows come sorted by name ignoring letter
  /// case. A folder that cannot be listed gives no rows; `gaps` tells why, and
  /// names the entries left out.
  virtual std::vector<DirectoryRow> listDirectory(const std::string& mask,
                                                  const std::optional<std::string>& selection,
                                                  ListingGaps& gaps) = 0;
  /// The rows alone, for callers to whom a gap is no different from nothing.
  std::vector<DirectoryRow> listDirectory(const std::string& mask,
                                          const std::optional<std::string>& selection) {
    ListingGaps ignored;
    return listDirectory(mask, selection, ignored);
  }

  /// The attributes of one path; empty when nothing exists there. The
  /// path is a name, never a pattern: a `*` or `?` in it is a character of
  /// the name where the system allows one (POSIX); where it does not
  /// (Windows), such a path names nothing.
  virtual FileAttributes attributes(const std::string& path) = 0;

  /// The row that a listing of its folder shows for the one entry `path`
  /// names (a file or a folder), read as a name as `attributes` reads it;
  /// absent when there is none. By default found in a listing with `path`
  /// as its mask; a backend where names may hold wildcards looks the one
  /// name up instead.
  virtual std::optional<DirectoryRow> entryRow(const std::string& path) {
    const std::size_t split = path.find_last_of("\\/");
    const std::string_view name = split == std::string::npos
                                      ? std::string_view(path)
                                      : std::string_view(path).substr(split + 1);
    for (DirectoryRow& row : listDirectory(path, std::string("D"))) {
      if (sameName(row.name, name)) return std::move(row);
    }
    return std::nullopt;
  }

  /// True when a file (not a folder) exists at `path`.
  virtual bool fileExists(const std::string& path) = 0;

  /// Compares the last-write times of two files at the file system's full
  /// resolution: -1 when `first` is older, 0 when equal, 1 when `first` is
  /// newer or when either cannot be read (so an unreadable pair means copy).
  virtual int compareWriteTimes(const std::string& first, const std::string& second) = 0;

  /// Creates one directory level; the parent must exist.
  virtual bool createDirectory(const std::string& path) = 0;
  /// Removes an empty directory (a link to a folder is removed itself).
  virtual bool removeDirectory(const std::string& path) = 0;
  /// Deletes a file (or a link, never what it points to).
  virtual bool deleteFile(const std::string& path) = 0;

  /// The whole content of a file, byte for byte; absent on failure.
  virtual std::optional<std::string> readFile(const std::string& path) = 0;
  /// Creates or replaces `path` with `bytes`. May leave a partial file on
  /// failure: callers that must never leave one write beside the target first.
  virtual bool writeFile(const std::string& path, std::string_view bytes) = 0;
  /// Makes a new file `path` holding `bytes`, never opening anything that is
  /// there already: when anything is at `path`, a link included, it fails
  /// with FileExistsError(). A temporary name is taken this way, so that a
  /// link or file another program put at it is never written through. By
  /// default writeFile, for file systems that no other program shares.
  virtual bool writeNewFile(const std::string& path, std::string_view bytes) {
    return writeFile(path, bytes);
  }
  /// Copies `source` over `target` (replacing it), keeping the source's
  /// last-write time, and tells what it saw of the source. Absent on failure,
  /// which may leave a partial target.
  virtual std::optional<CopiedFile> copyFile(const std::string& source,
                                             const std::string& target) = 0;
  /// Copies `source` to a new file `target` as copyFile does, never opening
  /// anything that is at `target` already (see writeNewFile). By default
  /// copyFile.
  virtual std::optional<CopiedFile> copyToNewFile(const std::string& source,
                                                  const std::string& target) {
    return copyFile(source, target);
  }
  /// Starts reading the content of the file `path` into memory and returns
  /// without waiting for it, so that a copy soon after does not wait for the
  /// disk. Only a hint: it fails silently, and leaves `lastError()` alone.
  /// True when the content was not in memory (a read was started), false when
  /// it was, or when the backend can not tell.
  virtual bool readAhead(const std::string& path) {
    static_cast<void>(path);
    return false;
  }
  /// Renames `source` to `target`, replacing an existing `target` in one step.
  virtual bool moveFileReplacing(const std::string& source, const std::string& target) = 0;
  /// Gives the file `target` the last-write time of the file `model` (through
  /// links, of what they lead to), so that compareWriteTimes then finds the
  /// two equal.
  virtual bool copyWriteTime(const std::string& model, const std::string& target) = 0;

  /// Writes a file's content, size and times through to the disk, so that
  /// they survive a power loss (a file moved into place unflushed can come
  /// back empty, yet with its new time).
  virtual bool flushFile(const std::string& path) = 0;
  /// Writes a folder's entries through to the disk: the names made in it,
  /// moved into it or removed from it survive a power loss.
  virtual bool flushFolder(const std::string& path) = 0;

  /// Keeps links out of every path below `folder` until the returned object
  /// goes: `folder` is taken as it is now (reached through the links its own
  /// path holds), and every step below it is looked up in it without
  /// following a link, whatever another program puts in its place later. A
  /// folder below it that is replaced by a link is not entered: calls on
  /// paths through it fail. The last step of a path is followed only where
  /// the operation reads what a link leads to (the source of a copy, a file
  /// read, a time compared; attributes tell a link as FileAttributes::Link); nothing is
  /// ever written, made or deleted through a link. Of folders confined one
  /// inside another, the innermost holds. Empty when the backend cannot
  /// confine or `folder` cannot be opened; then paths below it are looked up
  /// as any others.
  virtual Confinement confine(const std::string& folder) {
    static_cast<void>(folder);
    return {};
  }

  /// Takes an exclusive lock on the lock file `path` without waiting for it,
  /// making the file when it is missing (it stays: removing it would let a
  /// third process lock a new file while the second holds the old one).
  /// Absent when another process holds it (`busy` is then true) or the file
  /// cannot be opened (`lastError()` says why). A file system that only this
  /// process sees (in memory, pretended) has no one to share with: its lock
  /// locks nothing.
  virtual std::unique_ptr<FileLock> tryLockFile(const std::string& path, bool& busy) {
    static_cast<void>(path);
    busy = false;
    return std::make_unique<FileLock>();
  }

  /// The error code of the last failed operation (a Windows error code on
  /// Windows, an errno value on POSIX).
  virtual std::uint32_t lastError() = 0;
  /// The operating system's message text for an error code, without trailing
  /// line breaks.
  virtual std::string errorText(std::uint32_t code) = 0;

  /// True when names that differ only in letter case name one entry here (as
  /// on Windows); false where they are different entries (as on POSIX).
  virtual bool namesIgnoreCase() const = 0;

  /// True when `a` and `b` name one entry here (letter case ignored, A to
  /// Z, where namesIgnoreCase).
  bool sameName(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    if (!namesIgnoreCase()) return a == b;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  }

  /// True when several threads may call this file system at once, each
  /// reading `lastError()` of its own calls. False unless a backend says so:
  /// the core then calls it from one thread only.
  virtual bool concurrentSafe() const { return false; }
};

/// The operating system's own file system (the backend of this build).
FileSystem& NativeFileSystem();

/// The operating system's error code for "the file exists" (ERROR_FILE_EXISTS
/// on Windows, EEXIST on POSIX).
std::uint32_t FileExistsError();

}  // namespace platform
