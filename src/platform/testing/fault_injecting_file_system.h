#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"

namespace platform::testing {

/// The operations of a FileSystem that the decorator records and can fail.
enum class FileOperation {
  ListDirectory,
  Attributes,
  FileExists,
  CompareWriteTimes,
  CreateDirectory,
  RemoveDirectory,
  DeleteFile,
  ReadFile,
  WriteFile,
  CopyFile,
  MoveFileReplacing,
  CopyWriteTime,
  FlushFile,
  FlushFolder,
};

/// The operation's name, for test messages: "DeleteFile".
const char* NameOf(FileOperation operation);

/// One call that went through the decorator.
struct FileCall {
  FileOperation operation;
  std::string path;        ///< the path; the mask of a listing; the first file of a pair
  std::string secondPath;  ///< the target of a copy or move, the second file of a time
                           ///< comparison, the model of a time copy; "" for one-path
                           ///< operations
  bool operator==(const FileCall&) const = default;
};

/// How an injected fault fails.
enum class FaultMode {
  Immediately,  ///< fails without touching anything
  Halfway,      ///< writeFile and copyFile first write half of the bytes to the
                ///< target, then fail (other operations fail immediately)
  Throws,       ///< throws an InjectedException without touching anything, once:
                ///< the fault is spent after the first call it fires on
  OutOfMemory,  ///< throws std::bad_alloc, once, as Throws does
};

/// What a fault of FaultMode::Throws throws.
class InjectedException : public std::runtime_error {
 public:
  explicit InjectedException(const std::string& path)
      : std::runtime_error("injected fault on " + path) {}
};

/// A FileSystem that passes every call on to another one, records it, and
/// makes the calls chosen by a test fail with a chosen error code.
///
///   platform::testing::TempFolder folder;
///   platform::testing::FaultInjectingFileSystem faults(platform::NativeFileSystem());
///   ... hand `faults` to the code under test ...
///   faults.failOn(FileOperation::CopyFile, folder.pathOf("out\\a.dll"), 112, FaultMode::Halfway);
///   faults.failOnPathContaining(FileOperation::DeleteFile, "\\keep\\", 5);
///   ... run the code under test ...
///   EXPECT_EQ(faults.countOf(FileOperation::DeleteFile), 0u);
///
/// A fault fires when any path of the call (source or target of a copy or
/// move) matches. A failed call returns what the interface gives on failure
/// (false, "", absent, no rows; 1 for a time comparison) and lastError() gives
/// the injected code, on the thread that made the call, until its next call
/// reaches the inner file system.
///
/// It takes calls from several threads at once when the inner system does
/// (concurrentSafe), so that the code under test runs its parallel paths and
/// faults hit them too. Faults are set, and the record read, while no call
/// runs; the recorded order of calls from several threads is the order they
/// came in.
class FaultInjectingFileSystem : public ForwardingFileSystem {
 public:
  using PathPredicate = std::function<bool(const std::string& path)>;

  explicit FaultInjectingFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  /// Fails `operation` on exactly this path text.
  void failOn(FileOperation operation, std::string path, std::uint32_t errorCode,
              FaultMode mode = FaultMode::Immediately);
  /// Fails `operation` on every path holding `fragment`.
  void failOnPathContaining(FileOperation operation, std::string fragment, std::uint32_t errorCode,
                            FaultMode mode = FaultMode::Immediately);
  /// Fails `operation` on every path that `matches` accepts.
  void failWhere(FileOperation operation, PathPredicate matches, std::uint32_t errorCode,
                 FaultMode mode = FaultMode::Immediately);
  /// Runs `before` and `after` around every copy from exactly this source,
  /// as another program that rewrites the source while it is copied would:
  /// the copy reads what the source holds between the two, and tells the
  /// source's listed state before `before` as the one it opened and that
  /// after `after` as the one it read.
  void changeDuringCopy(std::string source, std::function<void()> before,
                        std::function<void()> after);
  /// Runs `action` once, just before the first call of `operation` that
  /// any of whose paths `matches` accepts reaches the inner file system,
  /// with that path: as another program that changes the tree between two
  /// steps of the code under test would. writeNewFile and copyToNewFile are
  /// WriteFile and CopyFile.
  void beforeCall(FileOperation operation, PathPredicate matches,
                  std::function<void(const std::string& path)> action);
  /// Lets every call through again.
  void clearFaults() {
    const std::lock_guard<std::mutex> lock(_Lock);
    _Faults.clear();
    _Changes.clear();
    _Hooks.clear();
  }

  /// Every call so far, in order (faulted ones included).
  const std::vector<FileCall>& calls() const { return _Calls; }
  /// The (first) paths of the calls of one operation, in order.
  std::vector<std::string> pathsOf(FileOperation operation) const;
  std::size_t countOf(FileOperation operation) const;
  /// How many injected faults fired.
  std::size_t faultCount() const {
    const std::lock_guard<std::mutex> lock(_Lock);
    return _FaultCount;
  }
  void clearCalls() {
    const std::lock_guard<std::mutex> lock(_Lock);
    _Calls.clear();
  }

  using FileSystem::listDirectory;
  /// A failed listing gives the injected code as its gap.
  std::vector<DirectoryRow> listDirectory(const std::string& mask,
                                          const std::optional<std::string>& selection,
                                          ListingGaps& gaps) override;
  FileAttributes attributes(const std::string& path) override;
  /// Recorded, and failed, as the listing of `path` it stands for.
  std::optional<DirectoryRow> entryRow(const std::string& path) override;
  bool fileExists(const std::string& path) override;
  int compareWriteTimes(const std::string& first, const std::string& second) override;
  bool createDirectory(const std::string& path) override;
  bool removeDirectory(const std::string& path) override;
  bool deleteFile(const std::string& path) override;
  std::optional<std::string> readFile(const std::string& path) override;
  bool writeFile(const std::string& path, std::string_view bytes) override;
  std::optional<CopiedFile> copyFile(const std::string& source, const std::string& target) override;
  bool writeNewFile(const std::string& path, std::string_view bytes) override;
  std::optional<CopiedFile> copyToNewFile(const std::string& source,
                                          const std::string& target) override;
  bool moveFileReplacing(const std::string& source, const std::string& target) override;
  bool copyWriteTime(const std::string& model, const std::string& target) override;
  bool flushFile(const std::string& path) override;
  bool flushFolder(const std::string& path) override;
  std::uint32_t lastError() override;

 private:
  struct Fault {
    FileOperation operation;
    PathPredicate matches;
    std::uint32_t errorCode;
    FaultMode mode;
    bool spent = false;  ///< a fault that throws fires once
  };
  /// What a fault that fired makes of its call (besides its code).
  struct Fired {
    std::uint32_t errorCode;
    FaultMode mode;
  };

  std::optional<CopiedFile> _copy(const std::string& source, const std::string& target, bool toNew);
  bool _write(const std::string& path, std::string_view bytes, bool toNew);
  /// Runs the hook that waits for this call, if any.
  void _runHook(FileOperation operation, const std::string& path, const std::string& secondPath);

  /// The size and write stamp a listing of the inner system gives `path`.
  std::optional<FileState> listedState(const std::string& path);
  /// Records the call; the fault that fires for it, if any (its code then
  /// becomes the calling thread's last error, or it throws); otherwise the
  /// call will reach the inner system.
  std::optional<Fired> enter(FileOperation operation, const std::string& path,
                             const std::string& secondPath = std::string());

  std::vector<Fault> _Faults;
  struct Change {
    std::string source;
    std::function<void()> before;
    std::function<void()> after;
  };
  std::vector<Change> _Changes;
  struct Hook {
    FileOperation operation;
    PathPredicate matches;
    std::function<void(const std::string&)> action;
  };
  std::vector<Hook> _Hooks;
  std::vector<FileCall> _Calls;
  std::size_t _FaultCount = 0;
  /// Over the faults, the changes, the record and the count.
  mutable std::mutex _Lock;
};

}  // namespace platform::testing
