// A run makes its threads once: every phase of every platform works on the
// same few, however many folders, files and platforms there are.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "deployer/deployer_driver.h"
#include "destination/pipeline_test_support.h"
#include "messages/recording_printer_test_support.h"
#include "platform/file_system.h"
#include "platform/testing/switchable_file_system.h"
#include "platform/testing/temp_folder.h"
#include "target/publish_context.h"
#include "util/parallel_slices.h"

namespace deploycore {
namespace {

using platform::testing::TempFolder;

/// Counts the threads that reach the file system, each once, from the last
/// `startCounting` on (a thread of an earlier test, or reused, counts anew).
class ThreadCountingFileSystem : public platform::testing::SwitchableFileSystem {
 public:
  ThreadCountingFileSystem() : SwitchableFileSystem(platform::NativeFileSystem()) {}

  void startCounting() {
    _Threads = 0;
    ++_Generation;
  }
  int threads() const { return _Threads.load(); }

  using FileSystem::listDirectory;
  std::vector<platform::DirectoryRow> listDirectory(const std::string& mask,
                                                    const std::optional<std::string>& selection,
                                                    platform::ListingGaps& gaps) override {
    _count();
    return SwitchableFileSystem::listDirectory(mask, selection, gaps);
  }
  platform::FileAttributes attributes(const std::string& path) override {
    _count();
    return SwitchableFileSystem::attributes(path);
  }
  bool createDirectory(const std::string& path) override {
    _count();
    return SwitchableFileSystem::createDirectory(path);
  }
  bool deleteFile(const std::string& path) override {
    _count();
    return SwitchableFileSystem::deleteFile(path);
  }
  std::optional<platform::CopiedFile> copyFile(const std::string& source,
                                               const std::string& target) override {
    _count();
    return SwitchableFileSystem::copyFile(source, target);
  }
  std::optional<platform::CopiedFile> copyToNewFile(const std::string& source,
                                                    const std::string& target) override {
    _count();
    return SwitchableFileSystem::copyToNewFile(source, target);
  }

 private:
  void _count() {
    thread_local int seen = -1;
    const int generation = _Generation.load();
    if (seen == generation) return;
    seen = generation;
    ++_Threads;
  }

  static inline std::atomic<int> _Generation{0};
  std::atomic<int> _Threads{0};
};

std::string Printed(const testing_support::RecordingPrinter& printer) {
  std::string text;
  for (const testing_support::PrintedLine& line : printer.lines()) text += line.second;
  return text;
}

TEST(RunThreads, EveryPhaseOfEveryPlatformWorksOnTheRunsOwnFewThreads) {
  constexpr unsigned kWorkers = 4;
  TempFolder folder;
  ASSERT_TRUE(folder.valid());
  // Three platforms (two of one name) of two targets, each of enough folders
  // and files that the walks, the look-ups and the copies take workers.
  std::string platforms;
  for (const char* name : {"one", "two", "one"}) {
    platforms += std::string("<Platform name=\"") + name +
                 R"("><Target name="a" deploy="all" include="a"/>)" +
                 R"(<Target name="b" deploy="all" include="b"/></Platform>)";
  }
  ASSERT_TRUE(folder.writeFile("proj\\shop.deploy", "<Deploy>" + platforms + "</Deploy>"));
  for (const char* target : {"a", "b"}) {
    ASSERT_TRUE(folder.writeFile("proj\\" + std::string(target) + "\\top.txt", "top"));
    for (int sub = 0; sub < 16; ++sub) {
      for (int file = 0; file < 40; ++file) {
        ASSERT_TRUE(folder.writeFile("proj\\" + std::string(target) + "\\d" + std::to_string(sub) +
                                         "\\f" + std::to_string(file) + ".txt",
                                     "x"));
      }
    }
  }
  testing_support::TestProjectModel model;
  model.baseDirs["a"] = folder.pathOf("proj\\a\\");
  model.baseDirs["b"] = folder.pathOf("proj\\b\\");
  testing_support::RecordingPrinter printer;
  ThreadCountingFileSystem fileSystem;
  ASSERT_TRUE(fileSystem.concurrentSafe());
  const PublishContext context{fileSystem, printer.printer(), nullptr, kWorkers};
  // A first publish (walks, copies, folders made), a stale file to delete,
  // and a second one that finds everything current.
  for (const char* round : {"first", "again"}) {
    SCOPED_TRACE(round);
    if (std::string(round) == "again") {
      ASSERT_TRUE(folder.writeFile("proj\\.deploy\\default\\two\\a\\stale.txt", "old"));
    }
    fileSystem.startCounting();
    ASSERT_TRUE(Deployer::run(context, folder.pathOf("proj\\"), "Shop.proj", &model, ""))
        << Printed(printer);
    // The calling thread and the run's workers; threads made for each phase
    // and platform were dozens.
    EXPECT_GT(fileSystem.threads(), 1) << "the run took no workers";
    EXPECT_LE(fileSystem.threads(), static_cast<int>(kWorkers) + 1);
  }
  EXPECT_FALSE(folder.readFile("proj\\.deploy\\default\\two\\a\\stale.txt").has_value());
  EXPECT_EQ(folder.readFile("proj\\.deploy\\default\\one\\b\\d15\\f39.txt"), "x");
}

}  // namespace
}  // namespace deploycore
