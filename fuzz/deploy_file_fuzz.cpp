// The deploy file: a fuzzed deploy file read, and a whole publishing run made
// from it, over a project that exists only in memory (nothing is read from or
// written to the disk, whatever folders its patterns name). The run may
// succeed or fail; it must not crash, and it reads the file exactly when the
// reader takes the text as XML.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deployer/deployer_driver.h"
#include "fuzz_check.h"
#include "messages/std_out_printer.h"
#include "platform/dry_run_file_system.h"
#include "platform/file_system.h"
#include "platform/host_objects.h"
#include "platform/native_path.h"
#include "platform/xml/xml_node.h"
#include "target/publish_context.h"

namespace {

using deploycore::fuzz::Require;

/// The project folder as a library path text.
const std::string& ProjectDir() {
  static const std::string folder = platform::FromNativePath("/fuzz/project/");
  return folder;
}

/// A disk that holds nothing but the folders down to the project folder.
/// Under a dry run, which keeps every change in memory, it is a project
/// folder that holds only what the harness writes into it.
class EmptyProjectDisk : public platform::FileSystem {
 public:
  using platform::FileSystem::listDirectory;
  std::vector<platform::DirectoryRow> listDirectory(const std::string&,
                                                    const std::optional<std::string>&,
                                                    platform::ListingGaps&) override {
    return {};
  }
  platform::FileAttributes attributes(const std::string& path) override {
    std::string own = path;
    for (char& c : own) c = c == '\\' ? '/' : c;
    while (!own.empty() && own.back() == '/') own.pop_back();
    if (own.empty() || own == "/fuzz" || own == "/fuzz/project") {
      return platform::FileAttributes::Folder;
    }
    return {};
  }
  bool fileExists(const std::string&) override { return false; }
  int compareWriteTimes(const std::string&, const std::string&) override { return 1; }
  bool createDirectory(const std::string&) override { return false; }
  bool removeDirectory(const std::string&) override { return false; }
  bool deleteFile(const std::string&) override { return false; }
  std::optional<std::string> readFile(const std::string&) override { return std::nullopt; }
  bool writeFile(const std::string&, std::string_view) override { return false; }
  std::optional<platform::CopiedFile> copyFile(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  bool moveFileReplacing(const std::string&, const std::string&) override { return false; }
  bool copyWriteTime(const std::string&, const std::string&) override { return false; }
  bool flushFile(const std::string&) override { return false; }
  bool flushFolder(const std::string&) override { return false; }
  std::uint32_t lastError() override { return 2; }
  std::string errorText(std::uint32_t) override { return "not there"; }
  bool namesIgnoreCase() const override { return false; }
};

/// A model that names files of every kind, none of which exist.
class FixedModel : public platform::ProjectModel {
 public:
  std::optional<std::string> getTargetBaseDirByTarget(
      const std::optional<std::string>& target) override {
    if (!target) return std::nullopt;
    return ProjectDir() + "web" + ProjectDir().back();
  }
  std::vector<std::string> getSourceFilesByTarget(const std::optional<std::string>&) override {
    return {"index.html", "web.config", "../outside.txt"};
  }
  std::vector<std::string> getBuildResultByTarget(const std::optional<std::string>&) override {
    return {"bin/app.dll", "/elsewhere/lib.so"};
  }
};

/// Takes every level, so that every line is made.
class DroppingPrinter : public platform::HostPrinter {
 public:
  bool takes(Level) const override { return true; }
  void print(Level, const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static EmptyProjectDisk disk;
  platform::DryRunFileSystem dryRun(disk);

  const std::string deployFile =
      deploycore::Deployer::calcDeployFilePath(ProjectDir(), "Shop.proj", "release");
  Require(dryRun.writeFile(deployFile, text), "the deploy file is written in memory", deployFile);
  std::string error;
  const bool read = deploycore::Deployer::readDeployFile(dryRun, deployFile, &error) != nullptr;
  Require(read == static_cast<bool>(platform::XmlSimpleParser(text)),
          "the deploy file is read exactly when it is XML", error);
  Require(read || !error.empty(), "a deploy file that is not read says why");

  const std::vector<std::optional<std::string>> names =
      deploycore::Deployer::getTargetNames(dryRun, ProjectDir(), "Shop.proj", "release");
  FixedModel model;
  deploycore::StdOutPrinter printer(std::make_shared<DroppingPrinter>());
  deploycore::Deployer::run(deploycore::PublishContext{dryRun, printer}, ProjectDir(), "Shop.proj",
                            &model, "release");
  return 0;
}
