// The Windows backend of the file system, over the wide-character functions
// of the Windows API. Paths are taken only fully qualified (C:\x,
// \\server\share\x) or rooted at `\` on the current drive: a relative path
// (x\y, C:x) is refused with ERROR_PATH_NOT_FOUND instead of being resolved
// against the process's current folder. Each is handed to the system in its
// `\\?\` form (win32/wide_text.h), so that paths of any length the system
// takes, up to 32,767 characters, work in every call; names come back from
// the system as library texts.
//
// Attributes (by their letters), from the FILE_ATTRIBUTE flags:
//   D  DIRECTORY
//   R  READONLY
//   H  HIDDEN
//   S  SYSTEM
//   A  ARCHIVE, for files only: Windows gives the flag no meaning on a folder,
//      and a folder that carries it is still a plain folder
//   L  REPARSE_POINT (junction, symbolic link, mount point)
//   N  a file that has none of the letters above, so that the letters of an
//      existing path are never empty
// Every other flag (NOT_CONTENT_INDEXED, COMPRESSED, ENCRYPTED, OFFLINE,
// SPARSE_FILE, TEMPORARY...) gives no letter. So a folder made by
// CreateDirectoryW is "D", a junction or a link to a folder "DL", never "D".
//
// Below a confined folder (confine) every call first checks the folders on
// the way to its last step, holding them open (win32/confined_folders.h): a
// folder that another program replaced by a junction or a link is not
// entered, and nothing is written through a link at the last step.

#include "platform/cancellation.h"
#include "platform/copy_progress.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/listing_order.h"
#include "platform/wildcard_match.h"
#include "platform/win32/confined_folders.h"
#include "platform/win32/wide_text.h"

#include "platform/win32/windows_api.h"

// After the Windows API, which it builds on.
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <new>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

/// Called by CopyFileExW between the chunks of a copy: tells the chunk's
/// bytes (AddCopiedBytes; `data` holds what this copy told so far) and stops
/// the copy once an interrupt is requested.
DWORD CALLBACK CopyProgress(LARGE_INTEGER, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER,
                            DWORD, DWORD, HANDLE, HANDLE, LPVOID data) {
  auto* told = static_cast<std::uint64_t*>(data);
  const auto total = static_cast<std::uint64_t>(transferred.QuadPart);
  if (told != nullptr && total > *told) {
    AddCopiedBytes(total - *told);
    *told = total;
  }
  return CancelRequested() ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

/// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : _Handle(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(_Handle);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return _Handle; }
  bool valid() const { return _Handle != INVALID_HANDLE_VALUE && _Handle != nullptr; }
  /// Closes now and tells whether that worked.
  bool close() {
    const HANDLE handle = _Handle;
    _Handle = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE _Handle;
};

/// Ends a directory search when it goes out of scope.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : _Handle(handle) {}
  ~FindHandle() {
    if (valid()) ::FindClose(_Handle);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE get() const { return _Handle; }
  bool valid() const { return _Handle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE _Handle;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// The length of the root of a fully qualified or rooted path (3 for C:\,
/// 1 for \ or \\server); 0 for a relative path.
std::size_t RootLength(const std::string& path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]))
    return 3;
  if (!path.empty() && IsSeparator(path[0])) return 1;
  return 0;
}

/// The error code that refuses a path, or 0 for a path the backend takes.
DWORD RefusalOf(const std::string& path) {
  if (path.find('\0') != std::string::npos) return ERROR_INVALID_NAME;
  if (RootLength(path) == 0) return ERROR_PATH_NOT_FOUND;
  return 0;
}

bool HasWildcard(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

FileAttributes AttributesOf(DWORD flags) {
  const bool folder = (flags & FILE_ATTRIBUTE_DIRECTORY) != 0;
  FileAttributes attributes;
  if (folder) attributes |= FileAttributes::Folder;
  if (flags & FILE_ATTRIBUTE_READONLY) attributes |= FileAttributes::ReadOnly;
  if (flags & FILE_ATTRIBUTE_HIDDEN) attributes |= FileAttributes::Hidden;
  if (flags & FILE_ATTRIBUTE_SYSTEM) attributes |= FileAttributes::System;
  if (!folder && (flags & FILE_ATTRIBUTE_ARCHIVE)) attributes |= FileAttributes::Archive;
  if (flags & FILE_ATTRIBUTE_REPARSE_POINT) attributes |= FileAttributes::Link;
  if (!attributes.exists()) attributes = FileAttributes::Normal;
  return attributes;
}

/// "YYYY-MM-DD" and "hh:mm:ss" in UTC.
void FormatWriteTime(const FILETIME& written, std::string& date, std::string& time) {
  SYSTEMTIME utc{};
  if (!::FileTimeToSystemTime(&written, &utc)) utc = SYSTEMTIME{1601, 1, 1, 1, 0, 0, 0, 0};
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", static_cast<unsigned>(utc.wYear),
                static_cast<unsigned>(utc.wMonth), static_cast<unsigned>(utc.wDay));
  date = text;
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(utc.wHour),
                static_cast<unsigned>(utc.wMinute), static_cast<unsigned>(utc.wSecond));
  time = text;
}

/// A FILETIME as one number of 100-ns ticks. Absent for a reparse point,
/// whose listed time need not be the one GetFileAttributesExW reads, and for
/// a time beyond what a signed 64-bit number holds.
std::optional<std::int64_t> StampOf(const FILETIME& written, DWORD flags) {
  if (flags & FILE_ATTRIBUTE_REPARSE_POINT) return std::nullopt;
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  if (ticks > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(ticks);
}

std::uint64_t SizeOf(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

/// The size and write stamp of an open file; false when they cannot be read.
bool StateOf(HANDLE file, FileState& state) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return false;
  state.size = SizeOf(info.nFileSizeHigh, info.nFileSizeLow);
  state.writeStamp = StampOf(info.ftLastWriteTime, info.dwFileAttributes);
  return true;
}

/// Fills the device and file number of what the folder `native` leads to;
/// leaves them 0 where it cannot be opened.
void IdentityOf(const std::wstring& native, DirectoryRow& row) {
  Handle folder(::CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!folder.valid() || !::GetFileInformationByHandle(folder.get(), &info)) return;
  row.device = info.dwVolumeSerialNumber;
  row.node = SizeOf(info.nFileIndexHigh, info.nFileIndexLow);
}

/// The largest piece one ReadFile or WriteFile call moves.
constexpr DWORD kChunk = 1u << 24;

/// The code of the calling thread's last failed operation: threads that
/// share the one native file system never see each other's failures.
std::uint32_t& LastError() {
  thread_local std::uint32_t code = 0;
  return code;
}

class Win32FileSystem final : public FileSystem {
 public:
  using FileSystem::listDirectory;
  bool namesIgnoreCase() const override { return true; }
  bool concurrentSafe() const override { return true; }

  Confinement confine(const std::string& folder) override {
    if (RefusalOf(folder) != 0) return {};
    return win32::ConfineBelow(folder);
  }

  std::vector<DirectoryRow> listDirectory(const std::string& mask,
                                          const std::optional<std::string>& selection,
                                          ListingGaps& gaps) override {
    gaps = ListingGaps{};
    if (const DWORD refusal = RefusalOf(mask)) return fail<std::vector<DirectoryRow>>(refusal, {});
    if (const DWORD error = win32::CheckFoldersAbove(mask)) return failListing(error, gaps);
    const bool withFolders = selection && selection->find('D') != std::string::npos;
    // A wildcard mask is matched here, not by the search: the system's search
    // also matches the short 8.3 names (where the volume keeps them), and
    // other implementations of the search leave out the documented rules for
    // ? and dots. So every build and the dry run pick the same names.
    const std::size_t split = mask.find_last_of("\\/");
    const std::string_view lastPart = std::string_view(mask).substr(split + 1);
    const ListingMask wanted(lastPart, true);
    const std::string search = wanted.isOneName() ? mask : mask.substr(0, split + 1) + "*";
    const std::wstring native = win32::LongPathOf(search);
    if (native.empty()) return failListing(::GetLastError(), gaps);
    // A name that is not there is told by its attributes, which cost no
    // search (under Wine a search opens and closes its folder through the
    // server: a check of many patterns that match nothing spent most of its
    // time there).
    if (wanted.isOneName() && !lastPart.empty() &&
        ::GetFileAttributesW(native.c_str()) == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return failListing(error, gaps);
      }
    }
    WIN32_FIND_DATAW data;
    FindHandle find(::FindFirstFileExW(native.c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.valid()) return failListing(::GetLastError(), gaps);
    std::vector<DirectoryRow> rows;
    do {
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !withFolders) continue;
      std::string name = win32::TextOf(data.cFileName);
      if (!wanted.matches(name)) continue;
      DirectoryRow row;
      row.name = std::move(name);
      row.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      FormatWriteTime(data.ftLastWriteTime, row.writeDate, row.writeTime);
      row.attributes = AttributesOf(data.dwFileAttributes);
      row.writeStamp = StampOf(data.ftLastWriteTime, data.dwFileAttributes);
      // What a folder named alone leads to, so that a link can be told from
      // another name of its folder; a listing of many rows costs no opens.
      if (wanted.isOneName() && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        IdentityOf(native, row);
      }
      rows.push_back(std::move(row));
    } while (::FindNextFileW(find.get(), &data));
    const DWORD end = ::GetLastError();
    if (end != ERROR_NO_MORE_FILES) return failListing(end, gaps);
    rows = SortedByName(std::move(rows));
    return rows;
  }

  FileAttributes attributes(const std::string& path) override {
    if (HasWildcard(path)) return fail(ERROR_INVALID_NAME, FileAttributes());
    if (const DWORD refusal = RefusalOf(path)) return fail(refusal, FileAttributes());
    // Without its trailing separators, so that a link is reported, not followed.
    std::string own = path;
    while (own.size() > RootLength(own) && IsSeparator(own.back())) own.pop_back();
    if (!reachable(own)) return {};
    const std::wstring native = systemPath(own);
    if (native.empty()) return {};
    const DWORD flags = ::GetFileAttributesW(native.c_str());
    if (flags == INVALID_FILE_ATTRIBUTES) return fail(::GetLastError(), FileAttributes());
    if (own.size() != path.size() && !(flags & FILE_ATTRIBUTE_DIRECTORY)) {
      return fail(ERROR_DIRECTORY, FileAttributes());
    }
    return AttributesOf(flags);
  }

  bool fileExists(const std::string& path) override {
    if (const DWORD refusal = RefusalOf(path)) return fail(refusal);
    if (!reachable(path)) return false;
    const std::wstring native = systemPath(path);
    if (native.empty()) return false;
    const DWORD flags = ::GetFileAttributesW(native.c_str());
    if (flags == INVALID_FILE_ATTRIBUTES) return fail(::GetLastError());
    return (flags & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  int compareWriteTimes(const std::string& first, const std::string& second) override {
    if (const DWORD refusal = RefusalOf(first) ? RefusalOf(first) : RefusalOf(second)) {
      return fail<int>(refusal, 1);
    }
    if (!reachable(first) || !reachable(second)) return 1;
    const std::wstring nativeFirst = systemPath(first);
    const std::wstring nativeSecond = systemPath(second);
    if (nativeFirst.empty() || nativeSecond.empty()) return 1;
    WIN32_FILE_ATTRIBUTE_DATA a;
    WIN32_FILE_ATTRIBUTE_DATA b;
    if (!::GetFileAttributesExW(nativeFirst.c_str(), GetFileExInfoStandard, &a) ||
        !::GetFileAttributesExW(nativeSecond.c_str(), GetFileExInfoStandard, &b)) {
      return fail<int>(::GetLastError(), 1);
    }
    return static_cast<int>(::CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime));
  }

  bool createDirectory(const std::string& path) override {
    if (const DWORD refusal = RefusalOf(path)) return fail(refusal);
    if (!reachable(path)) return false;
    bool held = false;
    const HANDLE made = makeFolderInHeldFolder(path, held);
    if (held) {
      if (made == INVALID_HANDLE_VALUE) return false;
      ::CloseHandle(made);
      return true;
    }
    const std::wstring native = systemPath(path);
    return (!native.empty() && ::CreateDirectoryW(native.c_str(), nullptr)) ||
           fail(::GetLastError());
  }

  bool removeDirectory(const std::string& path) override {
    if (const DWORD refusal = RefusalOf(path)) return fail(refusal);
    // The folder itself is its last step: a link there is removed itself.
    std::string own = path;
    while (own.size() > RootLength(own) && IsSeparator(own.back())) own.pop_back();
    if (!reachable(own)) return false;
    win32::LetGoOf(own);
    const std::wstring native = systemPath(path);
    return (!native.empty() && ::RemoveDirectoryW(native.c_str())) || fail(::GetLastError());
  }

  bool deleteFile(const std::string& path) override {
    if (const DWORD refusal = RefusalOf(path)) return fail(refusal);
    if (!reachable(path)) return false;
    const std::wstring native = systemPath(path);
    return (!native.empty() && ::DeleteFileW(native.c_str())) || fail(::GetLastError());
  }

  std::optional<std::string> readFile(const std::string& path) override {
    using Result = std::optional<std::string>;
    if (const DWORD refusal = RefusalOf(path)) return fail<Result>(refusal, std::nullopt);
    if (!reachable(path)) return std::nullopt;
    const std::wstring native = systemPath(path);
    if (native.empty()) return std::nullopt;
    Handle file(::CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return fail<Result>(::GetLastError(), std::nullopt);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.get(), &size)) return fail<Result>(::GetLastError(), std::nullopt);
    std::string content;
    if (static_cast<unsigned long long>(size.QuadPart) > content.max_size()) {
      return fail<Result>(ERROR_FILE_TOO_LARGE, std::nullopt);
    }
    try {
      content.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      return fail<Result>(ERROR_NOT_ENOUGH_MEMORY, std::nullopt);
    } catch (const std::length_error&) {
      return fail<Result>(ERROR_FILE_TOO_LARGE, std::nullopt);
    }
    std::size_t done = 0;
    while (done < content.size()) {
      const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, kChunk));
      DWORD got = 0;
      if (!::ReadFile(file.get(), content.data() + done, wanted, &got, nullptr)) {
        return fail<Result>(::GetLastError(), std::nullopt);
      }
      if (got == 0) return fail<Result>(ERROR_HANDLE_EOF, std::nullopt);  // shorter than its size
      done += got;
    }
    return content;
  }

  bool writeFile(const std::string& path, std::string_view bytes) override {
    return write(path, bytes, CREATE_ALWAYS);
  }

  // CREATE_NEW fails with ERROR_FILE_EXISTS when anything is there.
  bool writeNewFile(const std::string& path, std::string_view bytes) override {
    return write(path, bytes, CREATE_NEW);
  }

  bool write(const std::string& path, std::string_view bytes, DWORD disposition) {
    if (const DWORD refusal = RefusalOf(path)) return fail(refusal);
    if (!reachable(path) || (disposition != CREATE_NEW && !notLink(path))) return false;
    const std::wstring native = systemPath(path);
    if (native.empty()) return false;
    bool held = false;
    const HANDLE made =
        disposition == CREATE_NEW ? makeInHeldFolder(path, held) : INVALID_HANDLE_VALUE;
    if (held && made == INVALID_HANDLE_VALUE) return false;
    Handle file(held ? made
                     : ::CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return fail(::GetLastError());
    std::size_t done = 0;
    while (done < bytes.size()) {
      const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kChunk));
      DWORD written = 0;
      if (!::WriteFile(file.get(), bytes.data() + done, wanted, &written, nullptr)) {
        return fail(::GetLastError());
      }
      if (written == 0) return fail(ERROR_WRITE_FAULT);
      done += written;
    }
    return file.close() || fail(::GetLastError());
  }

  // The source is held open (sharing everything, so the copy is not hindered)
  // to read its state before and after the copy from the one file that was
  // copied; the copy's size is that of the target once written.
  std::optional<CopiedFile> copyFile(const std::string& source,
                                     const std::string& target) override {
    return copy(source, target, 0);
  }

  // COPY_FILE_FAIL_IF_EXISTS fails with ERROR_FILE_EXISTS when anything is there.
  std::optional<CopiedFile> copyToNewFile(const std::string& source,
                                          const std::string& target) override {
    return copy(source, target, COPY_FILE_FAIL_IF_EXISTS);
  }

  std::optional<CopiedFile> copy(const std::string& source, const std::string& target,
                                 DWORD flags) {
    constexpr std::optional<CopiedFile> kFailed;
    if (const DWORD refusal = RefusalOf(source) ? RefusalOf(source) : RefusalOf(target)) {
      return fail(refusal, kFailed);
    }
    if (!reachable(source) || !reachable(target)) return kFailed;
    if (!(flags & COPY_FILE_FAIL_IF_EXISTS) && !notLink(target)) return kFailed;
    // An interrupt requested before stops it at once, and the progress routine
    // stops it between chunks; the copy then fails and leaves no partial target.
    if (CancelRequested()) return fail(static_cast<DWORD>(CancelledError()), kFailed);
    const std::wstring nativeSource = systemPath(source);
    const std::wstring nativeTarget = systemPath(target);
    if (nativeSource.empty() || nativeTarget.empty()) return kFailed;
    if ((flags & COPY_FILE_FAIL_IF_EXISTS) && win32::HandlesFollowLinks() &&
        win32::BelowConfinedFolder(target)) {
      return copyToMadeFile(source, target, nativeSource);
    }
    Handle in(::CreateFileW(nativeSource.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    CopiedFile copied;
    if (!in.valid() || !StateOf(in.get(), copied.opened)) return fail(::GetLastError(), kFailed);
    std::uint64_t told = 0;
    if (!::CopyFileExW(nativeSource.c_str(), nativeTarget.c_str(), CopyProgress, &told, nullptr,
                       flags)) {
      const DWORD error = ::GetLastError();
      return fail(CancelRequested() ? static_cast<DWORD>(CancelledError()) : error, kFailed);
    }
    WIN32_FILE_ATTRIBUTE_DATA written;
    if (!StateOf(in.get(), copied.read) ||
        !::GetFileAttributesExW(nativeTarget.c_str(), GetFileExInfoStandard, &written)) {
      return fail(::GetLastError(), kFailed);
    }
    copied.bytes = SizeOf(written.nFileSizeHigh, written.nFileSizeLow);
    // What the progress routine was not told (it need not be called at all).
    if (copied.bytes > told) AddCopiedBytes(copied.bytes - told);
    return copied;
  }

  bool moveFileReplacing(const std::string& source, const std::string& target) override {
    if (const DWORD refusal = RefusalOf(source) ? RefusalOf(source) : RefusalOf(target)) {
      return fail(refusal);
    }
    if (!reachable(source) || !reachable(target)) return false;
    const std::wstring nativeSource = systemPath(source);
    const std::wstring nativeTarget = systemPath(target);
    if (nativeSource.empty() || nativeTarget.empty()) return false;
    return ::MoveFileExW(nativeSource.c_str(), nativeTarget.c_str(), MOVEFILE_REPLACE_EXISTING) ||
           fail(::GetLastError());
  }

  // The time compareWriteTimes reads (GetFileAttributesExW) is the one set.
  bool copyWriteTime(const std::string& model, const std::string& target) override {
    if (const DWORD refusal = RefusalOf(model) ? RefusalOf(model) : RefusalOf(target)) {
      return fail(refusal);
    }
    if (!reachable(model) || !reachable(target) || !notLink(target)) return false;
    const std::wstring nativeModel = systemPath(model);
    const std::wstring nativeTarget = systemPath(target);
    if (nativeModel.empty() || nativeTarget.empty()) return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(nativeModel.c_str(), GetFileExInfoStandard, &data)) {
      return fail(::GetLastError());
    }
    Handle file(::CreateFileW(nativeTarget.c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return fail(::GetLastError());
    if (!::SetFileTime(file.get(), nullptr, nullptr, &data.ftLastWriteTime)) {
      return fail(::GetLastError());
    }
    return file.close() || fail(::GetLastError());
  }

  bool flushFile(const std::string& path) override {
    if (const DWORD refusal = RefusalOf(path)) return fail(refusal);
    return flush(path, FILE_ATTRIBUTE_NORMAL);
  }

  // A folder is opened as one (backup semantics) to flush its entries.
  bool flushFolder(const std::string& path) override {
    if (const DWORD refusal = RefusalOf(path)) return fail(refusal);
    return flush(path, FILE_FLAG_BACKUP_SEMANTICS);
  }

  std::unique_ptr<FileLock> tryLockFile(const std::string& path, bool& busy) override {
    busy = false;
    if (const DWORD refusal = RefusalOf(path))
      return fail<std::unique_ptr<FileLock>>(refusal, nullptr);
    std::uint32_t error = 0;
    std::unique_ptr<FileLock> lock = LockNativeFile(path, busy, error);
    if (!lock) fail(static_cast<DWORD>(error));
    return lock;
  }

  std::uint32_t lastError() override { return LastError(); }

  std::string errorText(std::uint32_t code) override {
    wchar_t buffer[1024];
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    std::string text = win32::TextOf(std::wstring_view(buffer, length));
    // System texts end with a line break, which must not reach a message line.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                             text.back() == '\t')) {
      text.pop_back();
    }
    return text;
  }

 private:
  /// Records a failure and gives `result`; the recorded code is never 0, so a
  /// failure can never pass for success.
  template <typename T>
  T fail(DWORD code, T result) {
    LastError() = code != 0 ? code : ERROR_GEN_FAILURE;
    return result;
  }
  /// A listing that failed: no rows. Nothing at the folder, or no name that
  /// matches, is no gap, only an empty listing.
  std::vector<DirectoryRow> failListing(DWORD code, ListingGaps& gaps) {
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND &&
        code != ERROR_NO_MORE_FILES && code != ERROR_DIRECTORY && code != ERROR_INVALID_NAME) {
      gaps.error = code;
    }
    return fail<std::vector<DirectoryRow>>(code, {});
  }
  bool fail(DWORD code) { return fail<bool>(code, false); }

  /// False, with the failure recorded, when a folder on the way to `path`
  /// below a confined folder is a reparse point (or cannot be opened).
  bool reachable(const std::string& path) {
    const DWORD error = win32::CheckFoldersAbove(path);
    return error == 0 || fail(error);
  }
  /// False, with the failure recorded, when `path` below a confined folder is
  /// a reparse point: what it leads to is never written.
  bool notLink(const std::string& path) {
    const DWORD error = win32::RefuseLinkAt(path);
    return error == 0 || fail(error);
  }

  /// The path as the system takes it; empty, with the failure recorded, when
  /// it can not be formed.
  std::wstring systemPath(const std::string& path) {
    std::wstring native = win32::LongPathOf(path);
    if (native.empty()) fail(::GetLastError());
    return native;
  }

  /// Under Wine, a new file below a confined folder (its last step a name
  /// in its folder), for writing: made by name in the folder a handle holds,
  /// once that handle is seen to hold the folder the checked path names
  /// (win32::CheckHeldFolder). A folder on the way that another program
  /// swaps for a link after the check then gets nothing made where the link
  /// leads. Elsewhere `held` stays false and nothing is done.
  HANDLE makeInHeldFolder(const std::string& path, bool& held) {
    return openInHeldFolder(path, FILE_GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                            FILE_CREATE, held);
  }

  /// makeInHeldFolder for a new folder; a name taken fails with
  /// ERROR_ALREADY_EXISTS, as CreateDirectoryW does.
  HANDLE makeFolderInHeldFolder(const std::string& path, bool& held) {
    return openInHeldFolder(path, FILE_LIST_DIRECTORY | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_CREATE,
                            held, FILE_DIRECTORY_FILE);
  }

  /// openInHeldFolder for reading a file that is there.
  HANDLE readInHeldFolder(const std::string& path, bool& held) {
    return openInHeldFolder(path, FILE_GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                            held);
  }

  /// Opens `path` by its last step in the folder a handle holds (see
  /// makeInHeldFolder), with NtCreateFile's `access`, `share` and
  /// `disposition`.
  HANDLE openInHeldFolder(const std::string& path, ACCESS_MASK access, ULONG share,
                          ULONG disposition, bool& held, ULONG kind = FILE_NON_DIRECTORY_FILE) {
    held = false;
    if (!win32::HandlesFollowLinks() || !win32::BelowConfinedFolder(path) || path.empty() ||
        IsSeparator(path.back())) {
      return INVALID_HANDLE_VALUE;
    }
    using Create = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                    PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    using ToError = ULONG(NTAPI*)(NTSTATUS);
    static const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    static const auto create = reinterpret_cast<Create>(
        reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "NtCreateFile")));
    static const auto toError = reinterpret_cast<ToError>(
        reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "RtlNtStatusToDosError")));
    if (create == nullptr || toError == nullptr) return INVALID_HANDLE_VALUE;
    held = true;
    const std::size_t split = path.find_last_of("\\/");
    const std::string folder = path.substr(0, split);
    const std::wstring name = win32::WideOf(std::string_view(path).substr(split + 1));
    const std::wstring nativeFolder = systemPath(folder);
    if (nativeFolder.empty()) return INVALID_HANDLE_VALUE;
    Handle parent(::CreateFileW(nativeFolder.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!parent.valid()) {
      const DWORD error = ::GetLastError();
      return fail(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error,
                  INVALID_HANDLE_VALUE);
    }
    if (const DWORD error = win32::CheckHeldFolder(folder, parent.get())) {
      return fail(error, INVALID_HANDLE_VALUE);
    }
    const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    UNICODE_STRING text{bytes, bytes, const_cast<PWSTR>(name.c_str())};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent.get(), nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE file = INVALID_HANDLE_VALUE;
    const NTSTATUS made =
        create(&file, access, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
               disposition, kind | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (made < 0) {
      // A name taken (by anything, a link too) is the error CREATE_NEW, or
      // CreateDirectoryW, gives.
      constexpr NTSTATUS kNameTaken = static_cast<NTSTATUS>(0xC0000035L);
      const DWORD taken = kind == FILE_DIRECTORY_FILE ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
      return fail(made == kNameTaken ? taken : static_cast<DWORD>(toError(made)),
                  INVALID_HANDLE_VALUE);
    }
    return file;
  }

  /// Under Wine, copyToNewFile below a confined folder: the copy is made by
  /// this backend into a file made in a held folder (makeInHeldFolder), as
  /// CopyFileExW would make its own by the path again; with the source's
  /// last-write time and attributes, as CopyFileExW gives them.
  std::optional<CopiedFile> copyToMadeFile(const std::string& source, const std::string& target,
                                           const std::wstring& nativeSource) {
    constexpr std::optional<CopiedFile> kFailed;
    bool held = false;
    const HANDLE opened = readInHeldFolder(source, held);
    if (held && opened == INVALID_HANDLE_VALUE) return kFailed;
    Handle in(held ? opened
                   : ::CreateFileW(nativeSource.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    CopiedFile copied;
    BY_HANDLE_FILE_INFORMATION read;
    if (!in.valid() || !StateOf(in.get(), copied.opened) ||
        !::GetFileInformationByHandle(in.get(), &read)) {
      return fail(::GetLastError(), kFailed);
    }
    Handle out(makeInHeldFolder(target, held));
    if (!out.valid()) return held ? kFailed : fail(ERROR_PROC_NOT_FOUND, kFailed);
    // The caller deletes what a failed copy made, as after CopyFileExW.
    const auto discard = [&](DWORD error) { return fail(error, kFailed); };
    constexpr std::uint64_t kPiece = 1u << 20;
    std::vector<char> buffer(static_cast<std::size_t>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(copied.opened.size, kPiece))));
    for (;;) {
      if (CancelRequested()) return discard(static_cast<DWORD>(CancelledError()));
      DWORD got = 0;
      if (!::ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        return discard(::GetLastError());
      }
      if (got == 0) break;
      DWORD written = 0;
      if (!::WriteFile(out.get(), buffer.data(), got, &written, nullptr)) {
        return discard(::GetLastError());
      }
      if (written != got) return discard(ERROR_WRITE_FAULT);
      copied.bytes += got;
      AddCopiedBytes(got);
    }
    FILE_BASIC_INFO basic{};
    basic.LastWriteTime.LowPart = read.ftLastWriteTime.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(read.ftLastWriteTime.dwHighDateTime);
    constexpr DWORD kCopied = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    basic.FileAttributes = read.dwFileAttributes & kCopied;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(out.get(), FileBasicInfo, &basic, sizeof basic) ||
        !StateOf(in.get(), copied.read)) {
      return discard(::GetLastError());
    }
    if (!out.close()) return fail(::GetLastError(), kFailed);
    return copied;
  }

  bool flush(const std::string& path, DWORD flags) {
    if (!reachable(path)) return false;
    const std::wstring native = systemPath(path);
    if (native.empty()) return false;
    Handle file(::CreateFileW(native.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, flags, nullptr));
    if (!file.valid()) return fail(::GetLastError());
    return ::FlushFileBuffers(file.get()) || fail(::GetLastError());
  }
};

}  // namespace

std::uint32_t FileExistsError() { return ERROR_FILE_EXISTS; }

FileSystem& NativeFileSystem() {
  static Win32FileSystem fileSystem;
  return fileSystem;
}

}  // namespace platform
