#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace platform::testing {

/// A FileSystem that passes every call on to the one it is switched to, so
/// that a test can put a recording or fault-injecting file system under an
/// object that was handed this one at its making, for one step only:
///
///   SwitchableFileSystem fileSystem(platform::NativeFileSystem());
///   PlatformDestination destination(context with fileSystem, ...);
///   {
///     const auto use = fileSystem.use(faults);
///     destination.copyFiles();
///   }
class SwitchableFileSystem : public FileSystem {
 public:
  explicit SwitchableFileSystem(FileSystem& inner) : _Inner(&inner) {}

  /// Switches to `replacement` until the returned object goes.
  class Use {
   public:
    Use(SwitchableFileSystem& owner, FileSystem& replacement)
        : _Owner(owner), _Previous(owner._Inner) {
      owner._Inner = &replacement;
    }
    ~Use() { _Owner._Inner = _Previous; }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    SwitchableFileSystem& _Owner;
    FileSystem* _Previous;
  };
  [[nodiscard]] Use use(FileSystem& replacement) { return Use(*this, replacement); }
  /// Switches for good.
  void switchTo(FileSystem& inner) { _Inner = &inner; }

  using FileSystem::listDirectory;
  std::vector<DirectoryRow> listDirectory(const std::string& mask,
                                          const std::optional<std::string>& selection,
                                          ListingGaps& gaps) override {
    return _Inner->listDirectory(mask, selection, gaps);
  }
  std::string attributes(const std::string& path) override { return _Inner->attributes(path); }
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
  std::optional<CopiedFile> copyFile(const std::string& source,
                                     const std::string& target) override {
    return _Inner->copyFile(source, target);
  }
  bool writeNewFile(const std::string& path, std::string_view bytes) override {
    return _Inner->writeNewFile(path, bytes);
  }
  std::optional<CopiedFile> copyToNewFile(const std::string& source,
                                          const std::string& target) override {
    return _Inner->copyToNewFile(source, target);
  }
  Confinement confine(const std::string& folder) override { return _Inner->confine(folder); }
  bool moveFileReplacing(const std::string& source, const std::string& target) override {
    return _Inner->moveFileReplacing(source, target);
  }
  bool readAhead(const std::string& path) override { return _Inner->readAhead(path); }
  bool copyWriteTime(const std::string& model, const std::string& target) override {
    return _Inner->copyWriteTime(model, target);
  }
  bool flushFile(const std::string& path) override { return _Inner->flushFile(path); }
  bool flushFolder(const std::string& path) override { return _Inner->flushFolder(path); }
  std::uint32_t lastError() override { return _Inner->lastError(); }
  bool concurrentSafe() const override { return _Inner->concurrentSafe(); }
  std::string errorText(std::uint32_t code) override { return _Inner->errorText(code); }
  std::string executablePath() override { return _Inner->executablePath(); }
  bool namesIgnoreCase() const override { return _Inner->namesIgnoreCase(); }

 private:
  FileSystem* _Inner;
};

}  // namespace platform::testing
