// The POSIX backend of the file system. Library paths are Windows path texts;
// a path rooted at `\` maps to the native absolute path with every `\` turned
// into `/` (\home\u\bin\a.dll is /home/u/bin/a.dll). Anything else, a relative
// path or a drive-letter path such as C:\x, names nothing here: it is refused
// with ENOENT instead of being resolved against the process's current folder
// (C:\x would otherwise become the relative path C:/x).
//
// Attributes (by their letters), never empty for an existing path:
//   D  a directory, or a symbolic link that leads to one
//   R  the owner may not write it (mode bits; links carry none)
//   A  not a directory: a regular file, a device, a link to a file, a dangling link
//   L  a symbolic link
// So a plain folder is "D", a read-only one "DR", a file "A" or "RA", and a
// link to a folder "DL": never exactly "D", so no walk ever follows a link.
// Names beginning with a dot are not hidden.
//
// Below a confined folder (confine) every call looks its path up step by
// step in folder descriptors, without following links (see beneath.h): a
// folder that another program replaces by a link between a listing and the
// call is not entered. Descriptors of the folders last used are kept per
// thread, so a call on a file of the same folder as the one before costs no
// more lookups than a call on its whole path did.

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cancellation.h"
#include "platform/copy_progress.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/listing_order.h"
#include "platform/native_path.h"
#include "platform/posix/beneath.h"
#include "platform/wildcard_match.h"

namespace platform {

namespace {

/// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : _Fd(fd) {}
  ~Descriptor() {
    if (_Fd >= 0) ::close(_Fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return _Fd; }
  bool valid() const { return _Fd >= 0; }
  /// Hands the descriptor over to the caller.
  int release() {
    const int fd = _Fd;
    _Fd = -1;
    return fd;
  }
  /// Closes now and tells whether the close reported no error.
  bool close() {
    const int fd = _Fd;
    _Fd = -1;
    return ::close(fd) == 0;
  }

 private:
  int _Fd;
};

/// The entries of a folder, read in batches into a buffer of its own: a
/// directory stream would take one from the heap for every folder listed,
/// and the heaps of many listing threads then grow and shrink at once.
class FolderEntries {
 public:
  /// Takes over an open folder (or -1 with errno set).
  explicit FolderEntries(int folder) : _Folder(folder) {}
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;
  /// False when the folder could not be opened (errno says why).
  bool opened() const { return _Folder.valid(); }
  int descriptor() const { return _Folder.get(); }
  /// The next entry; nullptr at the end (errno 0) or on a failure (errno
  /// says why).
  const struct dirent64* next() {
    if (_At >= _Filled) {
      const ssize_t got = ::getdents64(_Folder.get(), _Buffer, sizeof _Buffer);
      if (got <= 0) {
        if (got == 0) errno = 0;
        return nullptr;
      }
      _Filled = static_cast<std::size_t>(got);
      _At = 0;
    }
    const auto* entry = reinterpret_cast<const struct dirent64*>(_Buffer + _At);
    _At += entry->d_reclen;
    return entry;
  }

 private:
  Descriptor _Folder;
  alignas(struct dirent64) char _Buffer[16384];
  std::size_t _At = 0;
  std::size_t _Filled = 0;
};

/// The native path of a library path; false when the path is not rooted at
/// `\` or holds a NUL character (which would cut the native path short).
bool ToNative(const std::string& path, std::string& native) {
  if (path.empty() || path[0] != '\\' || path.find('\0') != std::string::npos) return false;
  native = ToNativePath(path);
  return true;
}

/// The native path without trailing separators (the root stays "/"), so that
/// a link named with a trailing separator is not followed by lstat.
std::string WithoutTrailingSeparators(std::string native) {
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native;
}

FileAttributes AttributesOf(const struct stat& own, bool leadsToDirectory) {
  const bool isLink = S_ISLNK(own.st_mode);
  const bool isDirectory = S_ISDIR(own.st_mode) || (isLink && leadsToDirectory);
  FileAttributes attributes;
  if (isDirectory) attributes |= FileAttributes::Folder;
  if (!isLink && (own.st_mode & S_IWUSR) == 0) attributes |= FileAttributes::ReadOnly;
  if (!isDirectory) attributes |= FileAttributes::Archive;
  if (isLink) attributes |= FileAttributes::Link;
  return attributes;
}

/// A timestamp in nanoseconds since 1970; absent outside what 64 bits hold
/// (beyond the years 1678 to 2262).
std::optional<std::int64_t> StampOf(const struct timespec& time) {
  constexpr std::int64_t kPerSecond = 1000000000;
  constexpr std::int64_t kLimit = INT64_MAX / kPerSecond - 1;
  if (time.tv_sec > kLimit || time.tv_sec < -kLimit) return std::nullopt;
  return static_cast<std::int64_t>(time.tv_sec) * kPerSecond + time.tv_nsec;
}

/// The attributes of an entry of an open folder (lstat, plus one stat
/// for a link to learn whether it leads to a folder) and its write stamp as
/// `compareWriteTimes` reads it: through a link, the time of what it leads to.
bool EntryAttributes(int folderFd, const char* name, struct stat& own, FileAttributes& attributes,
                     std::optional<std::int64_t>& stamp, DirectoryRow* identity = nullptr) {
  if (::fstatat(folderFd, name, &own, AT_SYMLINK_NOFOLLOW) != 0) return false;
  bool leadsToDirectory = false;
  stamp.reset();
  const struct stat* what = &own;
  struct stat target;
  if (S_ISLNK(own.st_mode)) {
    what = nullptr;
    if (::fstatat(folderFd, name, &target, 0) == 0) {
      leadsToDirectory = S_ISDIR(target.st_mode);
      stamp = StampOf(target.st_mtim);
      what = &target;
    }
  } else {
    stamp = StampOf(own.st_mtim);
  }
  if (identity != nullptr && what != nullptr) {
    identity->device = static_cast<std::uint64_t>(what->st_dev);
    identity->node = static_cast<std::uint64_t>(what->st_ino);
  }
  attributes = AttributesOf(own, leadsToDirectory);
  return true;
}

/// The size and write stamp of an open file.
FileState StateOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_size), StampOf(info.st_mtim)};
}

void AppendDigits(std::string& text, long long value, int width) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 23);
  for (int i = count; i < width; ++i) text += '0';
  while (count > 0) text += digits[--count];
}

/// "YYYY-MM-DD" and "hh:mm:ss" in UTC, without the time-zone machinery.
void FormatWriteTime(time_t seconds, std::string& date, std::string& time) {
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  date.clear();
  if (year < 0) date += '-';
  AppendDigits(date, year < 0 ? -year : year, 4);
  date += '-';
  AppendDigits(date, month, 2);
  date += '-';
  AppendDigits(date, day, 2);
  time.clear();
  AppendDigits(time, rest / 3600, 2);
  time += ':';
  AppendDigits(time, rest / 60 % 60, 2);
  time += ':';
  AppendDigits(time, rest % 60, 2);
}

/// The errors by which copy_file_range says it cannot serve this pair of
/// files (another file system, a kernel or file system without it), so that
/// the copy takes another way.
bool IsCopyRangeRefusal(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
         error == EBADF || error == EPERM;
}

/// True when the entry of an open folder is a folder itself (not a link).
bool IsFolderEntry(int folderFd, const char* name) {
  struct stat own;
  return ::fstatat(folderFd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode);
}

/// Compares two timestamps: -1, 0 or 1.
int Compare(const struct timespec& a, const struct timespec& b) {
  if (a.tv_sec != b.tv_sec) return a.tv_sec < b.tv_sec ? -1 : 1;
  if (a.tv_nsec != b.tv_nsec) return a.tv_nsec < b.tv_nsec ? -1 : 1;
  return 0;
}

/// Text of strerror_r in either of its two forms (GNU and XSI).
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* ErrorTextOf(const char* result, const char*) { return result; }

/// The code of the calling thread's last failed operation: threads that
/// share the one native file system never see each other's failures.
std::uint32_t& LastError() {
  thread_local std::uint32_t code = 0;
  return code;
}

class PosixFileSystem final : public FileSystem {
 public:
  using FileSystem::listDirectory;
  bool namesIgnoreCase() const override { return false; }
  bool concurrentSafe() const override { return true; }

  Confinement confine(const std::string& folder) override {
    std::string native;
    if (!ToNative(folder, native)) return {};
    return posix::ConfineBelow(native);
  }

  std::vector<DirectoryRow> listDirectory(const std::string& mask,
                                          const std::optional<std::string>& selection,
                                          ListingGaps& gaps) override {
    gaps = ListingGaps{};
    const bool withFolders = selection && selection->find('D') != std::string::npos;
    // `/` parts a mask as Windows parts it, so the last part is a name.
    const std::size_t split = mask.find_last_of("\\/");
    std::string nativeFolder;
    if (split == std::string::npos || !ToNative(mask.substr(0, split + 1), nativeFolder)) {
      return fail<std::vector<DirectoryRow>>(ENOENT, {});
    }
    const std::string pattern = mask.substr(split + 1);
    if (pattern.find('\0') != std::string::npos) return fail<std::vector<DirectoryRow>>(ENOENT, {});
    std::vector<DirectoryRow> rows;
    const ListingMask wanted(pattern, false);
    posix::Beneath beneath;
    if (wanted.isOneName()) {
      // One name: one lookup of its path, without opening and reading the folder.
      const std::string native = nativeFolder + pattern;
      posix::Place where;
      if (!beneath.place(native, where) ||
          !addRow(where.folder, where.name, pattern, withFolders, rows)) {
        return failListing(errno, gaps);
      }
      return rows;
    }
    FolderEntries folder(
        beneath.open(WithoutTrailingSeparators(nativeFolder), O_RDONLY | O_DIRECTORY, 0, false));
    if (!folder.opened()) return failListing(errno, gaps);
    while (const struct dirent64* entry = folder.next()) {
      // A folder is left out without a stat when the listing takes files only.
      if (!withFolders && entry->d_type == DT_DIR) continue;
      if (wanted.matches(entry->d_name)) {
        // A name holding `\` cannot be written as a library path text (it
        // would read as two steps and name another file): it is left out, and
        // named as such.
        if (std::strchr(entry->d_name, '\\') == nullptr) {
          addRow(folder.descriptor(), entry->d_name, entry->d_name, withFolders, rows);
        } else if (withFolders || !IsFolderEntry(folder.descriptor(), entry->d_name)) {
          gaps.unnamable.emplace_back(entry->d_name);
        }
      }
      errno = 0;
    }
    if (errno != 0) return failListing(errno, gaps);
    return SortedByName(std::move(rows));
  }

  FileAttributes attributes(const std::string& path) override {
    std::string native;
    // A path is a name: a `*` or `?` in it is a character of the name.
    if (!ToNative(path, native)) return fail(ENOENT, FileAttributes());
    const std::string own = WithoutTrailingSeparators(native);
    posix::Beneath beneath;
    posix::Place where;
    struct stat info;
    if (!beneath.place(own, where) ||
        ::fstatat(where.folder, where.name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return fail(errno, FileAttributes());
    }
    bool leadsToDirectory = false;
    if (S_ISLNK(info.st_mode)) {
      struct stat target;
      leadsToDirectory =
          ::fstatat(where.folder, where.name, &target, 0) == 0 && S_ISDIR(target.st_mode);
    }
    const FileAttributes attributes = AttributesOf(info, leadsToDirectory);
    // Like Windows, a name with a trailing separator must be a folder.
    if (own.size() != native.size() && !attributes.isFolder()) {
      return fail(ENOTDIR, FileAttributes());
    }
    return attributes;
  }

  // One lookup of the name, whatever characters it holds: a listing would
  // read the name as a pattern, and the whole folder with it.
  std::optional<DirectoryRow> entryRow(const std::string& path) override {
    std::string native;
    if (!ToNative(path, native)) return fail<std::optional<DirectoryRow>>(ENOENT, std::nullopt);
    const std::string own = WithoutTrailingSeparators(native);
    const std::size_t split = own.rfind('/');
    if (split == std::string::npos || split + 1 == own.size()) {
      return fail<std::optional<DirectoryRow>>(ENOENT, std::nullopt);
    }
    std::vector<DirectoryRow> rows;
    if (!addRow(AT_FDCWD, own.c_str(), std::string_view(own).substr(split + 1), true, rows)) {
      return fail<std::optional<DirectoryRow>>(errno, std::nullopt);
    }
    return std::move(rows.front());
  }

  bool fileExists(const std::string& path) override {
    std::string native;
    if (!ToNative(path, native)) return fail(ENOENT);
    struct stat info;
    if (!statThrough(native, info)) return false;
    return !S_ISDIR(info.st_mode);
  }

  // Follows links: a deployed copy of a linked file carries the time of the
  // file the link leads to.
  int compareWriteTimes(const std::string& first, const std::string& second) override {
    std::string nativeFirst;
    std::string nativeSecond;
    if (!ToNative(first, nativeFirst) || !ToNative(second, nativeSecond))
      return fail<int>(ENOENT, 1);
    struct stat a;
    struct stat b;
    if (!statThrough(nativeFirst, a) || !statThrough(nativeSecond, b)) return 1;
    return Compare(a.st_mtim, b.st_mtim);
  }

  bool createDirectory(const std::string& path) override {
    std::string native;
    if (!ToNative(path, native)) return fail(ENOENT);
    const std::string own = WithoutTrailingSeparators(native);
    posix::Beneath beneath;
    posix::Place where;
    if (!beneath.place(own, where)) return fail(errno);
    return ::mkdirat(where.folder, where.name, 0777) == 0 || fail(errno);
  }

  bool removeDirectory(const std::string& path) override {
    std::string native;
    if (!ToNative(path, native)) return fail(ENOENT);
    const std::string own = WithoutTrailingSeparators(native);
    posix::Beneath beneath;
    posix::Place where;
    struct stat info;
    if (!beneath.place(own, where) ||
        ::fstatat(where.folder, where.name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return fail(errno);
    }
    if (S_ISLNK(info.st_mode)) {
      // The link goes, never the folder it leads to.
      struct stat target;
      if (::fstatat(where.folder, where.name, &target, 0) != 0 || !S_ISDIR(target.st_mode)) {
        return fail(ENOTDIR);
      }
      return ::unlinkat(where.folder, where.name, 0) == 0 || fail(errno);
    }
    if (::unlinkat(where.folder, where.name, AT_REMOVEDIR) != 0) return fail(errno);
    // A folder of that name made later is another one.
    if (beneath.confined(own)) posix::FoldersChanged();
    return true;
  }

  bool deleteFile(const std::string& path) override {
    std::string native;
    if (!ToNative(path, native)) return fail(ENOENT);
    posix::Beneath beneath;
    posix::Place where;
    if (!beneath.place(native, where)) return fail(errno);
    return ::unlinkat(where.folder, where.name, 0) == 0 || fail(errno);
  }

  std::optional<std::string> readFile(const std::string& path) override {
    std::string native;
    if (!ToNative(path, native)) return fail<std::optional<std::string>>(ENOENT, std::nullopt);
    posix::Beneath beneath;
    struct stat info;
    Descriptor file(openRegularFile(beneath, native, info));
    if (!file.valid()) return std::nullopt;
    try {
      std::string content;
      content.reserve(static_cast<std::size_t>(info.st_size));
      char buffer[65536];
      for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail<std::optional<std::string>>(errno, std::nullopt);
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
      }
      return content;
    } catch (const std::bad_alloc&) {
      return fail<std::optional<std::string>>(ENOMEM, std::nullopt);
    } catch (const std::length_error&) {
      return fail<std::optional<std::string>>(EFBIG, std::nullopt);
    }
  }

  bool writeFile(const std::string& path, std::string_view bytes) override {
    return write(path, bytes, O_TRUNC);
  }

  bool writeNewFile(const std::string& path, std::string_view bytes) override {
    return write(path, bytes, O_EXCL | O_NOFOLLOW);
  }

  std::optional<CopiedFile> copyFile(const std::string& source,
                                     const std::string& target) override {
    return copy(source, target, false);
  }

  std::optional<CopiedFile> copyToNewFile(const std::string& source,
                                          const std::string& target) override {
    return copy(source, target, true);
  }

  /// Whether the first page is in memory says whether the file is: a small
  /// file is one page. Of a large one only the start is asked for; the copy
  /// reads it in order, which the kernel reads ahead of by itself.
  bool readAhead(const std::string& path) override {
    constexpr off_t kMostAhead = off_t{1} << 20;
    std::string native;
    if (!ToNative(path, native)) return false;
    posix::Beneath beneath;
    Descriptor file(beneath.open(native, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, true));
    struct stat info;
    bool started = false;
    if (file.valid() && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size > 0) {
      char first = 0;
      struct iovec one = {&first, 1};
      started = ::preadv2(file.get(), &one, 1, 0, RWF_NOWAIT) < 0 && errno == EAGAIN &&
                ::posix_fadvise(file.get(), 0, std::min(info.st_size, kMostAhead),
                                POSIX_FADV_WILLNEED) == 0;
    }
    return started;
  }

  std::unique_ptr<FileLock> tryLockFile(const std::string& path, bool& busy) override {
    busy = false;
    std::string native;
    if (!ToNative(path, native)) return fail<std::unique_ptr<FileLock>>(ENOENT, nullptr);
    std::uint32_t error = 0;
    std::unique_ptr<FileLock> lock = LockNativeFile(native, busy, error);
    if (!lock) LastError() = error;
    return lock;
  }

  bool moveFileReplacing(const std::string& source, const std::string& target) override {
    std::string nativeSource;
    std::string nativeTarget;
    if (!ToNative(source, nativeSource) || !ToNative(target, nativeTarget)) return fail(ENOENT);
    posix::Beneath beneath;
    posix::Place from;
    posix::Place to;
    if (!beneath.place(nativeSource, from) || !beneath.place(nativeTarget, to)) return fail(errno);
    return ::renameat(from.folder, from.name, to.folder, to.name) == 0 || fail(errno);
  }

  // fsync rather than fdatasync: the write time decides later copies, so it
  // must survive with the content.
  bool flushFile(const std::string& path) override {
    std::string native;
    if (!ToNative(path, native)) return fail(ENOENT);
    posix::Beneath beneath;
    Descriptor file(beneath.open(native, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, false));
    if (!file.valid()) return fail(errno);
    return ::fsync(file.get()) == 0 || fail(errno);
  }

  bool flushFolder(const std::string& path) override {
    std::string native;
    if (!ToNative(path, native)) return fail(ENOENT);
    posix::Beneath beneath;
    Descriptor folder(
        beneath.open(WithoutTrailingSeparators(native), O_RDONLY | O_DIRECTORY, 0, false));
    if (!folder.valid()) return fail(errno);
    return ::fsync(folder.get()) == 0 || fail(errno);
  }

  bool copyWriteTime(const std::string& model, const std::string& target) override {
    std::string nativeModel;
    std::string nativeTarget;
    if (!ToNative(model, nativeModel) || !ToNative(target, nativeTarget)) return fail(ENOENT);
    struct stat info;
    if (!statThrough(nativeModel, info)) return false;
    posix::Beneath beneath;
    posix::Place where;
    if (!beneath.place(nativeTarget, where)) return fail(errno);
    const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    const int flags = beneath.confined(nativeTarget) ? AT_SYMLINK_NOFOLLOW : 0;
    return ::utimensat(where.folder, where.name, times, flags) == 0 || fail(errno);
  }

  std::uint32_t lastError() override { return LastError(); }

  std::string errorText(std::uint32_t code) override {
    char buffer[256] = {};
    const char* text =
        ErrorTextOf(::strerror_r(static_cast<int>(code), buffer, sizeof buffer), buffer);
    return text ? std::string(text) : "Unknown error " + std::to_string(code);
  }

 private:
  /// Records a failure and gives `result`; the recorded code is never 0, so a
  /// failure can never pass for success.
  template <typename T>
  T fail(int code, T result) {
    LastError() = code != 0 ? static_cast<std::uint32_t>(code) : EIO;
    return result;
  }
  bool fail(int code) { return fail<bool>(code, false); }
  /// A listing that failed: no rows. Nothing at the folder (or a file in its
  /// place) is no gap, only an empty listing.
  std::vector<DirectoryRow> failListing(int code, ListingGaps& gaps) {
    if (code != ENOENT && code != ENOTDIR) gaps.error = static_cast<std::uint32_t>(code);
    return fail<std::vector<DirectoryRow>>(code, {});
  }

  /// Adds the row of the entry at `path` (relative to `folderFd`) named
  /// `name`; false when it cannot be read (errno says why).
  bool addRow(int folderFd, const char* path, std::string_view name, bool withFolders,
              std::vector<DirectoryRow>& rows) {
    struct stat own;
    FileAttributes attributes;
    std::optional<std::int64_t> stamp;
    DirectoryRow row;
    if (!EntryAttributes(folderFd, path, own, attributes, stamp, &row)) return false;
    if (attributes.isFolder() && !withFolders) return true;
    row.name = name;
    row.size = S_ISREG(own.st_mode) ? static_cast<std::uint64_t>(own.st_size) : 0;
    FormatWriteTime(own.st_mtim.tv_sec, row.writeDate, row.writeTime);
    row.attributes = attributes;
    row.writeStamp = stamp;
    rows.push_back(std::move(row));
    return true;
  }

  /// Opens a regular file for reading; -1 on failure. A pipe, socket or
  /// device found in a tree has no content to copy: reading a pipe would
  /// wait for a writer for ever and a device might never end, so they fail
  /// (EOPNOTSUPP; a folder EISDIR). O_NONBLOCK keeps the open itself from
  /// waiting on a pipe; regular files ignore it.
  int openRegularFile(posix::Beneath& beneath, const std::string& native, struct stat& info) {
    Descriptor file(beneath.open(native, O_RDONLY | O_NONBLOCK, 0, true));
    if (!file.valid() || ::fstat(file.get(), &info) != 0) return fail<int>(errno, -1);
    if (S_ISDIR(info.st_mode)) return fail<int>(EISDIR, -1);
    if (!S_ISREG(info.st_mode)) return fail<int>(EOPNOTSUPP, -1);
    return file.release();
  }

  /// Opens the target of a copy for writing, empty; -1 on failure. A new
  /// file is made in one step (it can neither be the source nor hold anything
  /// to discard, and it is never truncated: on ext4 a truncation to zero makes
  /// the close wait for the data to be written out). An existing one is
  /// opened without truncation first, so that a copy of a file onto itself
  /// does not empty it (Windows refuses such a copy too); below a confined
  /// folder never through a link. With `toNew` an existing one is not opened
  /// at all.
  int openCopyTarget(posix::Beneath& beneath, const std::string& nativeTarget,
                     const struct stat& sourceInfo, bool toNew) {
    const mode_t mode = sourceInfo.st_mode & 0777;
    const int made =
        beneath.open(nativeTarget, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode, false);
    if (made >= 0) return made;
    if (errno != EEXIST || toNew) return fail<int>(errno, -1);
    Descriptor out(beneath.open(nativeTarget, O_WRONLY | O_CREAT, mode, false));
    struct stat targetInfo;
    if (!out.valid() || ::fstat(out.get(), &targetInfo) != 0) return fail<int>(errno, -1);
    if (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) {
      return fail<int>(EINVAL, -1);
    }
    if (::ftruncate(out.get(), 0) != 0) return fail<int>(errno, -1);
    return out.release();
  }

  /// Writes `bytes` as the file `path`, opened with O_WRONLY | O_CREAT and
  /// `how` (O_TRUNC to replace, O_EXCL | O_NOFOLLOW for a new file only).
  /// Below a confined folder a link at `path` is never written through.
  bool write(const std::string& path, std::string_view bytes, int how) {
    std::string native;
    if (!ToNative(path, native)) return fail(ENOENT);
    posix::Beneath beneath;
    Descriptor file(beneath.open(native, O_WRONLY | O_CREAT | how, 0666, false));
    if (!file.valid()) return fail(errno);
    if (!writeAll(file.get(), bytes.data(), bytes.size())) return false;
    return file.close() || fail(errno);
  }

  // What the copy saw of the source comes from its open descriptor: no path
  // is looked up again, and a source replaced under its name meanwhile is
  // still the file that was read.
  std::optional<CopiedFile> copy(const std::string& source, const std::string& target, bool toNew) {
    constexpr std::optional<CopiedFile> kFailed;
    std::string nativeSource;
    std::string nativeTarget;
    if (!ToNative(source, nativeSource) || !ToNative(target, nativeTarget)) {
      return fail(ENOENT, kFailed);
    }
    posix::Beneath beneath;
    struct stat sourceInfo;
    Descriptor in(openRegularFile(beneath, nativeSource, sourceInfo));
    if (!in.valid()) return kFailed;
    Descriptor out(openCopyTarget(beneath, nativeTarget, sourceInfo, toNew));
    if (!out.valid()) return kFailed;
    CopiedFile copied;
    copied.opened = StateOf(sourceInfo);
    if (!copyContent(in.get(), out.get(), sourceInfo.st_size, copied.bytes)) return kFailed;
    struct stat readInfo;
    if (::fstat(in.get(), &readInfo) != 0) return fail(errno, kFailed);
    copied.read = StateOf(readInfo);
    const struct timespec times[2] = {{0, UTIME_OMIT}, sourceInfo.st_mtim};
    if (::futimens(out.get(), times) != 0) return fail(errno, kFailed);
    if (!out.close()) return fail(errno, kFailed);
    return copied;
  }

  /// The state of what `native` leads to (through a link at its last step);
  /// false with the error recorded.
  bool statThrough(const std::string& native, struct stat& info) {
    posix::Beneath beneath;
    posix::Place where;
    if (!beneath.place(native, where) || ::fstatat(where.folder, where.name, &info, 0) != 0) {
      return fail(errno);
    }
    return true;
  }

  bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = ::write(fd, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return fail(written < 0 ? errno : EIO);
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  }

  /// Copies the `size` bytes the source had when it was opened, in the kernel
  /// where it can: copy_file_range (which shares the blocks where the file
  /// system offers reflinks), else sendfile, else through a buffer. A file
  /// that lists no size (a pseudo file) is read to its end. In chunks, so
  /// that an interrupt stops a large copy within one, and that a host sees a
  /// large copy move (AddCopiedBytes). `done` counts the bytes written.
  bool copyContent(int in, int out, off_t size, std::uint64_t& done) {
    constexpr off_t kChunk = off_t{8} << 20;
    done = 0;
    const std::uint64_t wanted = static_cast<std::uint64_t>(size);
    while (done < wanted) {
      if (CancelRequested()) return fail(static_cast<int>(CancelledError()));
      const ssize_t copied = ::copy_file_range(
          in, nullptr, out, nullptr,
          static_cast<std::size_t>(std::min<std::uint64_t>(wanted - done, kChunk)), 0);
      if (copied > 0) {
        done += static_cast<std::uint64_t>(copied);
        AddCopiedBytes(static_cast<std::uint64_t>(copied));
        continue;
      }
      if (copied == 0 && done > 0) return true;  // shorter now than when it was opened
      if (copied < 0 && errno == EINTR) continue;
      if (done == 0 && (copied == 0 || IsCopyRangeRefusal(errno))) break;
      return fail(errno);
    }
    if (wanted > 0 && done >= wanted) return true;
    for (;;) {
      if (CancelRequested()) return fail(static_cast<int>(CancelledError()));
      const ssize_t sent = ::sendfile(out, in, nullptr, static_cast<std::size_t>(kChunk));
      if (sent > 0) {
        done += static_cast<std::uint64_t>(sent);
        AddCopiedBytes(static_cast<std::uint64_t>(sent));
        if (wanted > 0 && done >= wanted) return true;
        continue;
      }
      if (sent == 0) return true;
      if (errno == EINTR) continue;
      if (errno == EINVAL || errno == ENOSYS) break;
      return fail(errno);
    }
    char buffer[65536];
    for (;;) {
      if (CancelRequested()) return fail(static_cast<int>(CancelledError()));
      const ssize_t got = ::read(in, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(errno);
      if (got == 0) return true;
      if (!writeAll(out, buffer, static_cast<std::size_t>(got))) return false;
      done += static_cast<std::uint64_t>(got);
      AddCopiedBytes(static_cast<std::uint64_t>(got));
    }
  }
};

}  // namespace

std::uint32_t FileExistsError() { return EEXIST; }

FileSystem& NativeFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace platform
