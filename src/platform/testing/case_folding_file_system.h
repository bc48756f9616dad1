#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"

namespace platform::testing {

/// A FileSystem over another one (a temporary folder on a POSIX disk) that
/// takes names the way Windows does: a name in any letter case finds the
/// entry of that name, and namesIgnoreCase() is true. So the branches of the
/// core for such file systems run on every system.
///
/// Every path is resolved before it is passed on: each step that exists in
/// another spelling takes that spelling, and the steps from the first one
/// that exists in none stay as written. Creating or writing a name that exists
/// in another spelling therefore reaches the existing entry, as on Windows.
class CaseFoldingFileSystem : public ForwardingFileSystem {
 public:
  explicit CaseFoldingFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  /// `path` with every step that exists in its spelling on the inner system.
  std::string resolve(const std::string& path);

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
  bool writeNewFile(const std::string& path, std::string_view bytes) override;
  std::optional<CopiedFile> copyToNewFile(const std::string& source,
                                          const std::string& target) override;
  Confinement confine(const std::string& folder) override;
  bool moveFileReplacing(const std::string& source, const std::string& target) override;
  bool copyWriteTime(const std::string& model, const std::string& target) override;
  bool flushFile(const std::string& path) override;
  bool flushFolder(const std::string& path) override;
  bool readAhead(const std::string& path) override;
  std::unique_ptr<FileLock> tryLockFile(const std::string& path, bool& busy) override;
  bool namesIgnoreCase() const override { return true; }

 private:
  /// The name of an entry of `folder` (ending with `\`) that equals `step`
  /// ignoring letter case; `step` itself when there is none.
  std::string spellingIn(const std::string& folder, std::string_view step);
};

}  // namespace platform::testing
