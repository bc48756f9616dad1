#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace platform {

/// A FileSystem that passes every call on to another one, as it is: the base
/// of a decorator, which overrides only the calls it changes. Every virtual
/// call of FileSystem is forwarded here, those with a default of their own
/// too, so that a decorator never falls back to a default unknowingly (a
/// read-ahead that does nothing, a lock that locks nothing). A decorator that
/// changes what listings show overrides entryRow as well.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : _Inner(&inner) {}

  using FileSystem::listDirectory;
  std::vector<DirectoryRow> listDirectory(const std::string& mask,
                                          const std::optional<std::string>& selection,
                                          ListingGaps& gaps) override {
    return _Inner->listDirectory(mask, selection, gaps);
  }
  FileAttributes attributes(const std::string& path) override { return _Inner->attributes(path); }
  std::optional<DirectoryRow> entryRow(const std::string& path) override {
    return _Inner->entryRow(path);
  }
  bool fileExists(const std::string& path) override { return _Inner->fileExists(path); }
  int compareWriteTimes(const std::string& first, const std::string& second) override {
    return _Inner->compareWriteTimes(first, second);
  }
  bool createDirectory(const std::string& path) override { return _Inner->createDirectory(path); }
  bool removeDirectory(const std::string& path) override { return _Inner->removeDirectory(path); }
  bool deleteFile(const std::string& path) override { return _Inner->deleteFile(path); }
  std::optional<std::string> readFile(const std::string& path) override {
    return _Inner->readFile(path);
  }
  bool writeFile(const std::string& path, std::string_view bytes) override {
    return _Inner->writeFile(path, bytes);
  }
  bool writeNewFile(const std::string& path, std::string_view bytes) override {
    return _Inner->writeNewFile(path, bytes);
  }
  std::optional<CopiedFile> copyFile(const std::string& source,
                                     const std::string& target) override {
    return _Inner->copyFile(source, target);
  }
  std::optional<CopiedFile> copyToNewFile(const std::string& source,
                                          const std::string& target) override {
    return _Inner->copyToNewFile(source, target);
  }
  bool readAhead(const std::string& path) override { return _Inner->readAhead(path); }
  bool moveFileReplacing(const std::string& source, const std::string& target) override {
    return _Inner->moveFileReplacing(source, target);
  }
  bool copyWriteTime(const std::string& model, const std::string& target) override {
    return _Inner->copyWriteTime(model, target);
  }
  bool flushFile(const std::string& path) override { return _Inner->flushFile(path); }
  bool flushFolder(const std::string& path) override { return _Inner->flushFolder(path); }
  Confinement confine(const std::string& folder) override { return _Inner->confine(folder); }
  std::unique_ptr<FileLock> tryLockFile(const std::string& path, bool& busy) override {
    return _Inner->tryLockFile(path, busy);
  }
  std::uint32_t lastError() override { return _Inner->lastError(); }
  std::string errorText(std::uint32_t code) override { return _Inner->errorText(code); }
  bool namesIgnoreCase() const override { return _Inner->namesIgnoreCase(); }
  bool concurrentSafe() const override { return _Inner->concurrentSafe(); }

 protected:
  /// The file system the calls go on to.
  FileSystem& getInner() const { return *_Inner; }
  /// Passes the calls from now on to `inner` instead.
  void forwardTo(FileSystem& inner) { _Inner = &inner; }

 private:
  FileSystem* _Inner;
};

}  // namespace platform
