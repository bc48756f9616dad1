// Publishing with many workers says and leaves exactly what publishing with
// one says and leaves: a generated tree of many files in nested folders, with
// failures in it, is published once with each count into a fresh destination.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "destination/pipeline_test_support.h"
#include "platform/cancellation.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "target/action_observer.h"

namespace deploycore {
namespace {

using namespace std::chrono_literals;
using testing_support::PipelineTest;
using testing_support::PrintedLine;

/// The native file system with a few names that fail as a disk would fail
/// them: a source "unreadable.txt" cannot be copied, a file cannot be moved
/// over a destination file "locked.txt" (read-only), a folder "unmakeable"
/// cannot be made, a folder "unlisted" cannot be listed, a file "undeletable.txt"
/// cannot be deleted. Takes concurrent calls as the native one
/// does: its only state is the calling thread's error and the set of threads that called.
#ifdef _WIN32
constexpr std::uint32_t kAccessDenied = 5;  // ERROR_ACCESS_DENIED
#else
constexpr std::uint32_t kAccessDenied = 13;  // EACCES
#endif

class FailingNames : public platform::FileSystem {
 public:
  explicit FailingNames(platform::FileSystem& inner) : _Inner(inner) {}

  /// The copy of the source ending so is interrupted (Ctrl-C while it runs).
  std::string interruptAt;

  bool concurrentSafe() const override { return _Inner.concurrentSafe(); }
  std::size_t threadsSeen() {
    const std::lock_guard<std::mutex> lock(_Lock);
    return _Threads.size();
  }
  /// The threads that deleted a file below a folder "old" (which nothing
  /// but the cleanup deletes from).
  std::size_t deletersSeen() {
    const std::lock_guard<std::mutex> lock(_Lock);
    return _Deleters.size();
  }

  std::vector<platform::DirectoryRow> listDirectory(const std::string& mask,
                                                    const std::optional<std::string>& selection,
                                                    platform::ListingGaps& gaps) override {
    passOn();
    if (mask.find("\\unlisted\\") != std::string::npos) {
      gaps.error = kAccessDenied;
      return {};
    }
    return _Inner.listDirectory(mask, selection, gaps);
  }
  platform::FileAttributes attributes(const std::string& path) override {
    passOn();
    return _Inner.attributes(path);
  }
  bool fileExists(const std::string& path) override {
    passOn();
    return _Inner.fileExists(path);
  }
  int compareWriteTimes(const std::string& first, const std::string& second) override {
    passOn();
    return _Inner.compareWriteTimes(first, second);
  }
  bool createDirectory(const std::string& path) override {
    if (EndsWith(path, "\\unmakeable")) return refuse();
    passOn();
    return _Inner.createDirectory(path);
  }
  bool removeDirectory(const std::string& path) override {
    passOn();
    return _Inner.removeDirectory(path);
  }
  bool deleteFile(const std::string& path) override {
    if (path.find("\\old\\") != std::string::npos) {
      const std::lock_guard<std::mutex> lock(_Lock);
      _Deleters.insert(std::this_thread::get_id());
    }
    if (EndsWith(path, "\\undeletable.txt")) return refuse();
    passOn();
    return _Inner.deleteFile(path);
  }
  std::optional<std::string> readFile(const std::string& path) override {
    passOn();
    return _Inner.readFile(path);
  }
  bool writeFile(const std::string& path, std::string_view bytes) override {
    passOn();
    return _Inner.writeFile(path, bytes);
  }
  std::optional<platform::CopiedFile> copyFile(const std::string& source,
                                               const std::string& target) override {
    noteThread();
    if (!interruptAt.empty() && EndsWith(source, interruptAt)) {
      // Late enough that the workers have a queue of copies not yet begun.
      std::this_thread::sleep_for(100ms);
      platform::RequestCancel();
    }
    if (EndsWith(source, "\\unreadable.txt")) {
      refuse();
      return std::nullopt;
    }
    passOn();
    return _Inner.copyFile(source, target);
  }
  bool moveFileReplacing(const std::string& source, const std::string& target) override {
    if (EndsWith(target, "\\locked.txt")) return refuse();
    passOn();
    return _Inner.moveFileReplacing(source, target);
  }
  bool copyWriteTime(const std::string& model, const std::string& target) override {
    passOn();
    return _Inner.copyWriteTime(model, target);
  }
  bool flushFile(const std::string& path) override {
    passOn();
    return _Inner.flushFile(path);
  }
  bool flushFolder(const std::string& path) override {
    passOn();
    return _Inner.flushFolder(path);
  }
  std::uint32_t lastError() override { return Refused() != 0 ? Refused() : _Inner.lastError(); }
  std::string errorText(std::uint32_t code) override { return _Inner.errorText(code); }
  bool namesIgnoreCase() const override { return _Inner.namesIgnoreCase(); }

 private:
  static bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
  static std::uint32_t& Refused() {
    thread_local std::uint32_t code = 0;
    return code;
  }
  void passOn() { Refused() = 0; }
  bool refuse() {
    Refused() = kAccessDenied;
    return false;
  }
  void noteThread() {
    const std::lock_guard<std::mutex> lock(_Lock);
    _Threads.insert(std::this_thread::get_id());
  }

  platform::FileSystem& _Inner;
  std::mutex _Lock;
  std::set<std::thread::id> _Threads;
  std::set<std::thread::id> _Deleters;
};

/// Every event an observer is told, as one text each, in order.
class RecordingObserver : public ActionObserver {
 public:
  std::vector<std::string> events;
  void targetPlanned(const TargetPlan& plan) override {
    events.push_back("plan " + std::string(plan.target) + " " + std::to_string(plan.files.size()));
  }
  void fileHandled(const FileEvent& event) override {
    std::string text = std::string(ActionName(event.action)) + " " + ReasonName(event.reason) +
                       " " + std::string(event.path) + " " + std::to_string(event.bytes) + " " +
                       std::to_string(event.errorCode);
    for (int message : event.messages) text += " " + std::to_string(message);
    events.push_back(std::move(text));
  }
};

/// The generated tree: app\d<top>\s<sub>\ with kFiles files and a folder
/// deep\ of kDeep files each (Windows, under emulation, gets a smaller one).
#ifdef _WIN32
constexpr int kTop = 4, kSub = 4, kFiles = 25, kDeep = 4;
#else
constexpr int kTop = 8, kSub = 10, kFiles = 250, kDeep = 10;
#endif

constexpr std::string_view kConfig =
    R"(<configuration><appSettings><add key="Mode" value="Test"/></appSettings></configuration>)";
constexpr std::string_view kTransform =
    R"(<configuration><appSettings><add key="Mode" value="Live"/></appSettings></configuration>)";

/// Names the destination folder <destination> wherever `text` names it.
void Normalize(std::string& text, const std::string& destinationDir) {
  for (std::size_t at = text.find(destinationDir); at != std::string::npos;
       at = text.find(destinationDir, at)) {
    text.replace(at, destinationDir.size(), "<destination>");
  }
}

/// How many of `lines` hold `fragment`.
std::size_t LinesWith(const std::vector<PrintedLine>& lines, std::string_view fragment) {
  std::size_t found = 0;
  for (const PrintedLine& line : lines) found += line.second.find(fragment) != std::string::npos;
  return found;
}

class ParallelPublishTest : public PipelineTest {
 protected:
  FailingNames failing{platform::NativeFileSystem()};

  void SetUp() override {
    fileSystem.switchTo(failing);
    for (int top = 0; top < kTop; ++top) {
      for (int sub = 0; sub < kSub; ++sub) {
        const std::string dir = "app\\d" + std::to_string(top) + "\\s" + std::to_string(sub) + "\\";
        for (int file = 0; file < kFiles; ++file) {
          const std::string name = dir + "f" + std::to_string(file) + ".txt";
          ASSERT_TRUE(writeProjectFile(name, name));
        }
        for (int file = 0; file < kDeep; ++file) {
          const std::string name = dir + "deep\\g" + std::to_string(file) + ".txt";
          ASSERT_TRUE(writeProjectFile(name, name));
        }
      }
    }
    ASSERT_TRUE(writeProjectFile("app\\first.txt"));
    ASSERT_TRUE(writeProjectFile("app\\d1\\s2\\unreadable.txt"));
    ASSERT_TRUE(writeProjectFile("app\\d2\\locked.txt", "new"));
    ASSERT_TRUE(writeProjectFile("app\\d3\\s1\\kept.txt", "source"));
    ASSERT_TRUE(writeProjectFile("app\\d4\\s2\\unlisted\\hidden.txt"));
    // Among the deepest files, so the target stops late: the deep files of
    // the folders after it are never copied.
    ASSERT_TRUE(writeProjectFile("app\\d1\\s0\\unmakeable\\x.txt"));
    ASSERT_TRUE(writeProjectFile("app\\d1\\s0\\unmakeable\\y.txt"));
    ASSERT_TRUE(writeProjectFile("web\\web.config", kConfig));
    ASSERT_TRUE(writeProjectFile("web\\web.config.deploy", kTransform));
    ASSERT_TRUE(writeProjectFile("web\\index.html"));
    for (int file = 0; file < kFiles; ++file) {
      ASSERT_TRUE(writeProjectFile("web\\w" + std::to_string(file) + "\\page.html"));
    }
    model.buildResults["app"] = {"app\\first.txt"};
    model.buildResults["web"] = {"web\\index.html"};
  }

  /// A fresh destination `name` holding what a previous publish left: a copy
  /// with its source's time that stays, an older read-only one, a stale file
  /// and folder, a folder that cannot be listed.
  std::string prepareDestination(const std::string& name) {
    const std::string root = ".deploy\\default\\" + name + "\\";
    EXPECT_TRUE(writeProjectFile(root + "app\\d3\\s1\\kept.txt", "published"));
    EXPECT_TRUE(folder.copyWriteTime(inProject("app\\d3\\s1\\kept.txt"),
                                     inProject(root + "app\\d3\\s1\\kept.txt")));
    EXPECT_TRUE(writeProjectFile(root + "app\\d2\\locked.txt", "old"));
    EXPECT_TRUE(folder.setWriteTime(inProject(root + "app\\d2\\locked.txt"), -1h));
    EXPECT_TRUE(writeProjectFile(root + "stale\\gone.txt", "stale"));
    EXPECT_TRUE(writeProjectFile(root + "app\\d4\\s2\\unlisted\\old.txt", "published"));
    return projectPath(".deploy\\default\\" + name);
  }

  /// Publishes every phase into `name` with `workers`; the lines, with the
  /// destination folder named <destination>, and what `observer` was told.
  std::vector<PrintedLine> publish(const std::string& name, unsigned workers,
                                   RecordingObserver& observer) {
    return publishInto(prepareDestination(name), workers, observer);
  }

  /// Publishes again into `name`, as it was left.
  std::vector<PrintedLine> republish(const std::string& name, unsigned workers,
                                     RecordingObserver& observer) {
    return publishInto(projectPath(".deploy\\default\\" + name), workers, observer);
  }

  std::vector<PrintedLine> publishInto(const std::string& destinationDir, unsigned workers,
                                       RecordingObserver& observer, bool completes = true) {
    // One executor for the run, as the driver makes it.
    ParallelSlices executor(workers);
    context.workers = workers;
    context.executor = &executor;
    context.observer = &observer;
    deployDocument = std::make_unique<testing_support::DeployDocument>(testing_support::DeployXml(
        R"(<Target name="app" deploy="build-result" include="app" ignore-assets="yes"/>
           <Target name="web" deploy="build-result" include="web" ignore-assets="yes"/>)"));
    destination = std::make_unique<PlatformDestination>(
        context, projectDir(), deployDocument->targets, &model, "", destinationDir);
    const bool done = runAllPhases();
    if (completes) {
      EXPECT_TRUE(done);
    }
    std::vector<PrintedLine> lines = printer.lines();
    printer.clear();
    context.observer = nullptr;
    destination.reset();
    context.executor = nullptr;
    for (PrintedLine& line : lines) Normalize(line.second, platform::ToHostText(destinationDir));
    for (std::string& event : observer.events) Normalize(event, destinationDir);
    return lines;
  }

  /// Every entry below the destination `name` with its bytes ("" for a folder).
  std::vector<std::pair<std::string, std::string>> tree(const std::string& name) const {
    const std::string prefix = inProject(".deploy\\default\\" + name + "\\");
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& entry : folder.listTree()) {
      if (entry.compare(0, prefix.size(), prefix) != 0) continue;
      const bool isFolder = entry.back() == '\\';
      entries.emplace_back(entry.substr(prefix.size()),
                           isFolder ? "" : folder.readFile(entry).value_or("<unreadable>"));
    }
    return entries;
  }
};

TEST_F(ParallelPublishTest, ManyWorkersPrintAndLeaveWhatOneDoes) {
  RecordingObserver oneTold;
  RecordingObserver manyTold;
  const std::vector<PrintedLine> one = publish("one", 1, oneTold);
  const std::vector<PrintedLine> many = publish("many", 8, manyTold);
  EXPECT_EQ(one, many);
  EXPECT_EQ(oneTold.events, manyTold.events);
  EXPECT_GT(oneTold.events.size(), static_cast<std::size_t>(kTop * kSub * kFiles));
  EXPECT_EQ(tree("one"), tree("many"));
  EXPECT_GT(failing.threadsSeen(), 2u) << "the copies ran on the calling thread and workers";

  // The run did meet every failure, and went on after each as it should.
  const auto count = [&](std::string_view fragment) { return LinesWith(one, fragment); };
  EXPECT_EQ(count("unreadable.txt"), 3u) << "found, planned, not copied";
  EXPECT_EQ(count("unlisted"), 5u)
      << "listed in the destination and found, neither readable, planned, and kept";
  EXPECT_EQ(folder.readFile(inProject(".deploy\\default\\one\\app\\d4\\s2\\unlisted\\old.txt")),
            "published")
      << "kept: its source folder could not be read";
  EXPECT_EQ(count("locked.txt"), 4u) << "listed in the destination, found, planned, not moved";
  EXPECT_EQ(count("unmakeable"), 8u)
      << "the folder and two files found and planned, the folder up to date and not made";
  EXPECT_FALSE(folder.exists(inProject(".deploy\\default\\one\\app\\d1\\s0\\unmakeable")));
  EXPECT_TRUE(folder.exists(inProject(".deploy\\default\\one\\app\\d1\\s0\\deep\\g0.txt")));
  EXPECT_FALSE(folder.exists(inProject(".deploy\\default\\one\\app\\d1\\s1\\deep")))
      << "the target stopped at the folder it could not make";
  EXPECT_EQ(folder.readFile(inProject(".deploy\\default\\one\\app\\d3\\s1\\kept.txt")),
            "published");
  EXPECT_EQ(folder.readFile(inProject(".deploy\\default\\one\\app\\d2\\locked.txt")), "old");
  EXPECT_FALSE(folder.exists(inProject(".deploy\\default\\one\\stale")));
  const std::optional<std::string> web =
      folder.readFile(inProject(".deploy\\default\\one\\web\\web.config"));
  EXPECT_NE(web.value_or("").find("Live"), std::string::npos) << "the merged document";
  EXPECT_TRUE(folder.exists(inProject(".deploy\\default\\one\\web\\w3\\page.html")))
      << "the next target is copied after the first stopped";
}

TEST_F(ParallelPublishTest, ARepublishWithManyWorkersSaysAndLeavesWhatOneDoes) {
  RecordingObserver firstOne;
  RecordingObserver firstMany;
  publish("one", 1, firstOne);
  publish("many", 8, firstMany);
  // Changed since: sources touched all over the tree, files and folders that
  // are no longer planned, a published copy of another time.
  for (int top = 0; top < kTop; ++top) {
    const std::string source = "app\\d" + std::to_string(top) + "\\s3\\f7.txt";
    ASSERT_TRUE(folder.setWriteTime(inProject(source), 1h));
  }
  for (const std::string name : {"one", "many"}) {
    const std::string root = ".deploy\\default\\" + name + "\\";
    const std::string last =
        "app\\d" + std::to_string(kTop - 1) + "\\s" + std::to_string(kSub - 1) + "\\";
    ASSERT_TRUE(writeProjectFile(root + last + "old.txt"));
    ASSERT_TRUE(writeProjectFile(root + "app\\d0\\gone\\deeper\\old.txt"));
    ASSERT_TRUE(folder.setWriteTime(inProject(root + last + "f3.txt"), -1h));
  }
  RecordingObserver againOne;
  RecordingObserver againMany;
  const std::vector<PrintedLine> one = republish("one", 1, againOne);
  const std::vector<PrintedLine> many = republish("many", 8, againMany);
  EXPECT_EQ(one, many);
  EXPECT_EQ(againOne.events, againMany.events);
  EXPECT_EQ(tree("one"), tree("many"));
  const auto count = [&](std::string_view fragment) { return LinesWith(one, fragment); };
  EXPECT_EQ(count("old.txt"), 4u) << "each stale file listed and deleted";
  EXPECT_FALSE(folder.exists(inProject(".deploy\\default\\one\\app\\d0\\gone")));
  EXPECT_GT(againOne.events.size(), static_cast<std::size_t>(kTop * kSub * kFiles));
}

TEST_F(ParallelPublishTest, ACleanupWithManyWorkersSaysAndLeavesWhatOneDoes) {
  // What no target plans any more, all over the destination: stale files
  // beside planned ones and in whole stale folders, nested ones among them,
  // and files that cannot be deleted, one of them deep in a stale folder
  // that therefore stays with every folder above it.
  const auto stale = [&](const std::string& name) {
    const std::string root = ".deploy\\default\\" + name + "\\";
    for (int top = 0; top < kTop; ++top) {
      for (int sub = 0; sub < kSub; ++sub) {
        const std::string dir = "d" + std::to_string(top) + "\\s" + std::to_string(sub) + "\\";
        for (int file = 0; file < kDeep; ++file) {
          const std::string leaf = "x" + std::to_string(file) + ".txt";
          EXPECT_TRUE(writeProjectFile(root + "app\\" + dir + leaf));
          EXPECT_TRUE(writeProjectFile(root + "old\\" + dir + leaf));
          EXPECT_TRUE(writeProjectFile(root + "old\\" + dir + "deeper\\" + leaf));
        }
      }
    }
    EXPECT_TRUE(writeProjectFile(root + "app\\d1\\undeletable.txt"));
    EXPECT_TRUE(writeProjectFile(root + "old\\d2\\s3\\deeper\\undeletable.txt"));
    return prepareDestination(name);
  };
  RecordingObserver oneTold;
  RecordingObserver manyTold;
  const std::vector<PrintedLine> one = publishInto(stale("one"), 1, oneTold);
  const std::size_t deletersOfOne = failing.deletersSeen();
  const std::vector<PrintedLine> many = publishInto(stale("many"), 8, manyTold);
  EXPECT_EQ(one, many);
  EXPECT_EQ(oneTold.events, manyTold.events);
  EXPECT_EQ(tree("one"), tree("many"));
  EXPECT_EQ(deletersOfOne, 1u);
  EXPECT_GT(failing.deletersSeen(), 2u) << "the deletions ran on the calling thread and workers";

  const auto count = [&](std::string_view fragment) { return LinesWith(one, fragment); };
  EXPECT_EQ(count("undeletable.txt"), 4u) << "each listed in the destination and not deleted";
  EXPECT_EQ(count("x0.txt"), static_cast<std::size_t>(kTop * kSub * 3 * 2))
      << "each listed and deleted";
  const std::string root = ".deploy\\default\\one\\";
  EXPECT_TRUE(folder.exists(inProject(root + "old\\d2\\s3\\deeper\\undeletable.txt")));
  EXPECT_FALSE(folder.exists(inProject(root + "old\\d2\\s3\\x0.txt")));
  EXPECT_FALSE(folder.exists(inProject(root + "old\\d2\\s2")));
  EXPECT_FALSE(folder.exists(inProject(root + "old\\d1")));
  EXPECT_FALSE(folder.exists(inProject(root + "app\\d1\\s1\\x0.txt")));
  EXPECT_TRUE(folder.exists(inProject(root + "app\\d1\\s1\\f0.txt")));
}

TEST_F(ParallelPublishTest, AnInterruptReportsOnlyTheCopiesThatHadBegun) {
  constexpr unsigned kWorkers = 8;
  failing.interruptAt = "\\d1\\s0\\f0.txt";
  RecordingObserver told;
  const std::vector<PrintedLine> lines =
      publishInto(prepareDestination("cut"), kWorkers, told, /*completes=*/false);
  platform::ResetCancel();
  failing.interruptAt.clear();

  // Cut short: the copy that met the interrupt and those running beside it,
  // on the workers or the calling thread. The copies still queued never began,
  // and like the files never reached they are neither failures nor lines.
  std::size_t cut = 0;
  std::size_t refused = 0;  // the fixture's own failures met before the interrupt
  for (const std::string& event : told.events) {
    cut += event.rfind("failed interrupted ", 0) == 0;
    refused += event.rfind("failed error ", 0) == 0;
  }
  EXPECT_GE(cut, 1u);
  EXPECT_LE(cut, kWorkers + 1);
  EXPECT_EQ(LinesWith(lines, " when copying file "), cut + refused);
  for (const auto& [entry, bytes] : tree("cut")) {
    EXPECT_EQ(entry.find('~'), std::string::npos) << "a temporary file left: " << entry;
  }

  // The next run copies the rest: the destination then holds what one
  // uninterrupted run leaves.
  RecordingObserver again;
  publishInto(projectPath(".deploy\\default\\cut"), kWorkers, again);
  RecordingObserver whole;
  publish("whole", kWorkers, whole);
  EXPECT_EQ(tree("cut"), tree("whole"));
}

}  // namespace
}  // namespace deploycore
