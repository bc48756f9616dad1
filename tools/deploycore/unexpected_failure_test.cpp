// An exception on a worker, or memory running out there, ends the call of the
// C interface with message 75 and a false answer, as a host linked with the
// library sees it: never with the end of the process. The faults are thrown
// by the file system on the threads that copy, probe and make folders.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "deployer/c_interface.h"
#include "deployer/registered_printer_test_support.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "platform/testing/temp_folder.h"

namespace {

using platform::testing::FaultInjectingFileSystem;
using platform::testing::FaultMode;
using platform::testing::FileOperation;

/// Message 75 up to its placeholder.
constexpr std::string_view kStopped = "The deployment stopped on an unexpected error: ";
constexpr int kFiles = 120;
constexpr int kFolders = 24;

/// A project whose one target publishes many files, in the target's folder
/// and in many folders below it, so that the run copies and makes folders on
/// several threads.
class Project {
 public:
  Project() {
    EXPECT_TRUE(folder.valid());
    EXPECT_TRUE(folder.writeFile("Shop.proj", ""));
    EXPECT_TRUE(folder.writeFile("shop.deploy", R"(<?xml version="1.0" encoding="utf-8"?>
<Deploy>
  <Platform name="site">
    <Target name="web" deploy="all" include="web\sub" />
  </Platform>
</Deploy>
)"));
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_TRUE(folder.writeFile("web\\f" + std::to_string(i) + ".txt", "file"));
    }
    for (int i = 0; i < kFolders; ++i) {
      EXPECT_TRUE(folder.writeFile("web\\sub\\d" + std::to_string(i) + "\\g.txt", "file"));
    }
    baseDir = platform::ToNativePath(folder.pathOf("web\\"));
    model.context = this;
    model.getTargetBaseDirByTarget = &BaseDir;
  }
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;

  /// Publishes with eight workers: 1 or 0, as the C interface answers.
  int publish(platform::FileSystem& fileSystem) {
    const std::string projectDir = platform::ToNativePath(folder.path());
    return deploycore::RunOnFileSystem(fileSystem, projectDir.c_str(), "Shop.proj", &model, "",
                                       nullptr, 8);
  }

  static const char* DEPLOYER_CALL BaseDir(void* context, const char* /*target*/) {
    return static_cast<Project*>(context)->baseDir.c_str();
  }

  platform::testing::TempFolder folder;
  std::string baseDir;
  DeployerProjectModel model{};
};

TEST(UnexpectedFailureTest, AFaultThrownOnAWorkerGivesMessage75AndFalse) {
  struct Case {
    const char* what;
    FileOperation operation;
    std::string_view fragment;  ///< of the path the fault fires on
    FaultMode mode;
    std::string_view said;  ///< what message 75 says of it
  };
  const Case cases[] = {
      {"a copy throws", FileOperation::CopyFile, "\\web\\f", FaultMode::Throws,
       "injected fault on "},
      {"a copy runs out of memory", FileOperation::CopyFile, "\\web\\f", FaultMode::OutOfMemory,
       "out of memory"},
      {"a folder probed ahead throws", FileOperation::Attributes, "\\site\\web\\sub\\d",
       FaultMode::Throws, "injected fault on "},
      {"a listing of the walk throws", FileOperation::ListDirectory, "\\web\\sub\\d",
       FaultMode::Throws, "injected fault on "},
      {"a folder made ahead runs out of memory", FileOperation::CreateDirectory,
       "\\site\\web\\sub\\d", FaultMode::OutOfMemory, "out of memory"},
  };
  const std::thread::id caller = std::this_thread::get_id();
  for (const Case& c : cases) {
    deploycore::testing_support::RegisteredPrinter printer;
    std::unique_ptr<Project> fresh;
    std::unique_ptr<FaultInjectingFileSystem> fresher;
    std::atomic<bool> onAWorker = false;
    int answer = 1;
    // On a loaded machine the calling thread can do every copy before a
    // worker starts: a run whose fault met no worker is tried again afresh.
    for (int attempt = 0; attempt < 40 && !onAWorker; ++attempt) {
      printer.clear();
      fresh = std::make_unique<Project>();
      fresher = std::make_unique<FaultInjectingFileSystem>(platform::NativeFileSystem());
      ASSERT_TRUE(fresher->concurrentSafe());
      fresher->failWhere(
          c.operation,
          [&](const std::string& path) {
            // Only a worker's call: the calling thread's own calls fail as
            // any code does, and are no test of the workers.
            if (std::this_thread::get_id() == caller) return false;
            if (path.find(c.fragment) == std::string::npos) return false;
            onAWorker = true;
            return true;
          },
          0, c.mode);
      answer = fresh->publish(*fresher);
    }
    Project& project = *fresh;
    FaultInjectingFileSystem& faults = *fresher;
    EXPECT_EQ(answer, 0) << c.what;
    EXPECT_TRUE(onAWorker) << c.what << ": the fault never reached a worker";
    // The run's last line, and its only one of the kind.
    const std::vector<std::string> out = printer.at("out");
    ASSERT_FALSE(out.empty()) << c.what;
    const std::string& last = out.back();
    EXPECT_TRUE(last.starts_with(kStopped)) << c.what << ": " << last;
    EXPECT_TRUE(last.ends_with(".\r\n")) << c.what << ": " << last;
    EXPECT_NE(last.find(c.said), std::string::npos) << c.what << ": " << last;
    EXPECT_EQ(printer.containing(kStopped).size(), 1u) << c.what;

    // The fault spent, the next run publishes everything.
    printer.clear();
    EXPECT_EQ(project.publish(faults), 1) << c.what;
    EXPECT_TRUE(printer.containing(kStopped).empty()) << c.what;
    EXPECT_TRUE(project.folder.exists(".deploy\\default\\site\\web\\f0.txt")) << c.what;
    EXPECT_TRUE(project.folder.exists(".deploy\\default\\site\\web\\sub\\d" +
                                      std::to_string(kFolders - 1) + "\\g.txt"))
        << c.what;
  }
}

}  // namespace
