// The observer of a whole run: what it is told matches the lines, file by
// file, and an interrupt stops the run between files and within a copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "deployer/deployer_driver.h"
#include "destination/pipeline_test_support.h"
#include "messages/recording_printer_test_support.h"
#include "platform/cancellation.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "platform/testing/temp_folder.h"
#include "target/action_observer.h"
#include "target/destination_place.h"
#include "target/publish_context.h"
#include "util/worker_pool.h"

namespace deploycore {
namespace {

using platform::testing::FaultInjectingFileSystem;
using platform::testing::FileOperation;
using platform::testing::TempFolder;

/// One event as "<action> <reason> <path relative to the project folder>
/// <messages>".
struct RecordingObserver : ActionObserver {
  // The root has to end with a separator, as folder.path() does: relative() cuts off exactly its
  // length, and without the separator each recorded path would begin with a backslash.
  explicit RecordingObserver(std::string root) : projectDir(std::move(root)) {}

  // Turns each planned file into "<target> <path> <size> copy" or "... keep", for example "t
  // .deploy\default\app\t\a.txt 4 copy". A size the plan does not know is written as "?", so a
  // missing size cannot pass for zero.
  void targetPlanned(const TargetPlan& plan) override {
    for (const PlannedFile& file : plan.files) {
      const std::string place =
          DestinationPlaceOf(std::string(plan.destinationDir), std::string(file.relativeName));
      planned.push_back(std::string(plan.target) + " " + relative(place) + " " +
                        (file.size ? std::to_string(*file.size) : "?") +
                        (file.toCopy ? " copy" : " keep"));
    }
  }
  // Adds one entry per collected target, in the order of the calls. A target whose patterns all
  // matched still gets an entry, which then ends at the colon.
  void targetCollected(const TargetCollection& collection) override {
    std::string text = std::string(collection.target) + " in " +
                       relative(std::string(collection.destinationDir)) + ":";
    for (const UnmatchedPattern& unmatched : collection.unmatched) {
      text += " " + std::string(unmatched.rule) + "=" + std::string(unmatched.pattern);
    }
    collected.push_back(text);
  }
  // The message numbers follow the path in the order the event holds them, so a merged file reads
  // "... 21 1". The bytes of every event are summed, whatever its action.
  void fileHandled(const FileEvent& event) override {
    std::string text = std::string(ActionName(event.action)) + " " + ReasonName(event.reason) +
                       " " + relative(std::string(event.path));
    for (int number : event.messages) text += " " + std::to_string(number);
    events.push_back(text);
    bytes += event.bytes;
  }

  // A path that does not begin with the project folder comes back whole, so an event for a place
  // outside it shows up as a mismatch.
  std::string relative(const std::string& path) const {
    return path.rfind(projectDir, 0) == 0 ? path.substr(projectDir.size()) : path;
  }
  std::string projectDir;
  std::vector<std::string> collected;
  std::vector<std::string> planned;
  std::vector<std::string> events;
  // Total over all events this observer was told; the tests use a new observer for each run, so it
  // counts one run.
  std::uint64_t bytes = 0;
};

// Sets up one project in which different files meet different rules: a.txt and b.txt are plain
// copies, web.config has a transform beside it, notes.md is excluded, once.txt is include-once and
// old.txt is stale in the destination.
class RunObserverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetCancel();
    // The transform web.config.deploy is excluded from publishing, yet it is still applied to
    // web.config: the runs tell of both an exclusion and a merge.
    ASSERT_TRUE(folder.writeFile("shop.deploy", R"(<Deploy><Platform name="app">
      <Target name="t" deploy="all" exclude="t\notes.md; t\web.config.deploy" include-once="t\once.txt"/>
    </Platform></Deploy>)"));
    ASSERT_TRUE(folder.writeFile("t\\a.txt", "aaaa"));
    ASSERT_TRUE(folder.writeFile("t\\b.txt", "bb"));
    ASSERT_TRUE(folder.writeFile("t\\notes.md", "notes"));
    ASSERT_TRUE(folder.writeFile("t\\once.txt", "once"));
    ASSERT_TRUE(folder.writeFile("t\\web.config", "<configuration><a x=\"1\"/></configuration>"));
    ASSERT_TRUE(
        folder.writeFile("t\\web.config.deploy", "<configuration><a x=\"2\"/></configuration>"));
    // The published once.txt differs from its source and must survive the run; old.txt has no
    // source, so the cleanup deletes it.
    ASSERT_TRUE(folder.writeFile(".deploy\\default\\app\\t\\once.txt", "edited"));
    ASSERT_TRUE(folder.writeFile(".deploy\\default\\app\\old.txt", "old"));
  }
  // The cancel request is not tied to a run or a fixture, so one left standing would stop the runs
  // of whichever test comes next.
  void TearDown() override { platform::ResetCancel(); }

  bool run(platform::FileSystem& fileSystem, RecordingObserver& observer) {
    testing_support::TestProjectModel model;
    model.baseDirs["t"] = folder.path() + "t\\";
    const PublishContext context{fileSystem, printer.printer(), &observer, DefaultWorkerCount()};
    return Deployer::run(context, folder.path(), "Shop.proj", &model, "");
  }

  /// The lines of one message number, as recorded.
  std::size_t countLines(const std::string& start) const {
    std::size_t count = 0;
    // Counts only lines that begin with the text, at every level, over all runs since the printer
    // was last cleared. The comparison adds 1 or 0.
    for (const auto& [level, text] : printer.lines()) count += text.rfind(start, 0) == 0;
    return count;
  }

  TempFolder folder;
  testing_support::RecordingPrinter printer;
};

// Both sides of a comparison are sorted, so the tests check which events were told and not the
// order in which files were finished.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(RunObserverTest, TellsEachFileOncePerActionWithItsReasonAndMessages) {
  const std::string dest = ".deploy\\default\\app\\";
  FaultInjectingFileSystem faults(platform::NativeFileSystem());
  faults.failWhere(
      FileOperation::CopyFile,
      [](const std::string& path) { return path.find("b.txt") != std::string::npos; }, 5);
  RecordingObserver first(folder.path());
  // The run still returns true although b.txt could not be copied: one failed file is told as an
  // event and does not fail the whole run.
  ASSERT_TRUE(run(faults, first));
  EXPECT_EQ(Sorted(first.events),
            Sorted({
                "excluded exclude-pattern t\\notes.md 26",
                "excluded exclude-pattern t\\web.config.deploy 26",
                "kept-include-once already-published " + dest + "t\\once.txt 26",
                "deleted not-planned " + dest + "old.txt 20",
                "copied new " + dest + "t\\a.txt 1",
                "failed error " + dest + "t\\b.txt 2",
                "merged new " + dest + "t\\web.config 21 1",
            }));
  // The plan holds the sizes the listing gave; the kept include-once file is
  // not planned.
  const std::string configSize =
      std::to_string(std::string("<configuration><a x=\"1\"/></configuration>").size());
  // b.txt is planned as a copy with its 2 bytes even though that copy fails later, and old.txt is
  // absent because a deletion is no part of the plan.
  EXPECT_EQ(Sorted(first.planned),
            Sorted({"t " + dest + "t\\a.txt 4 copy", "t " + dest + "t\\b.txt 2 copy",
                    "t " + dest + "t\\web.config " + configSize + " copy"}));
  // As many events as lines of each kind.
  EXPECT_EQ(countLines("Copy "), 2u);  // a.txt, web.config
  EXPECT_EQ(countLines("Delete "), 1u);
  EXPECT_EQ(countLines("Error "), 1u);
  const std::string merged = *folder.readFile(dest + "t\\web.config");
  // The 4 bytes are a.txt; web.config counts with the size of its merged result. The failed b.txt
  // adds nothing.
  EXPECT_EQ(first.bytes, 4u + merged.size());

  faults.clearFaults();
  // The content and size of a.txt stay the same; the write time alone has to make it
  // "source-changed".
  ASSERT_TRUE(folder.setWriteTime("t\\a.txt", std::chrono::hours(1)));
  ASSERT_TRUE(
      folder.writeFile("t\\web.config.deploy", "<configuration><a x=\"3\"/></configuration>"));
  // The new transform is as long as the old one, so its time is set explicitly rather than left to
  // the clock between two writes. web.config itself is untouched, hence "transform-changed".
  ASSERT_TRUE(folder.setWriteTime("t\\web.config.deploy", std::chrono::hours(1)));
  printer.clear();
  RecordingObserver second(folder.path());
  ASSERT_TRUE(run(faults, second));
  EXPECT_EQ(Sorted(second.events),
            Sorted({
                "excluded exclude-pattern t\\notes.md 26",
                "excluded exclude-pattern t\\web.config.deploy 26",
                "kept-include-once already-published " + dest + "t\\once.txt 26",
                "copied source-changed " + dest + "t\\a.txt 1",
                "copied new " + dest + "t\\b.txt 1",
                "merged transform-changed " + dest + "t\\web.config 21 1",
            }));

  printer.clear();
  // Nothing changed since the second run, so the three planned files are up to date. Exclusions
  // and the kept include-once file are told again in every run.
  RecordingObserver third(folder.path());
  ASSERT_TRUE(run(faults, third));
  EXPECT_EQ(Sorted(third.events),
            Sorted({
                "excluded exclude-pattern t\\notes.md 26",
                "excluded exclude-pattern t\\web.config.deploy 26",
                "kept-include-once already-published " + dest + "t\\once.txt 26",
                "up-to-date current " + dest + "t\\a.txt 29",
                "up-to-date current " + dest + "t\\b.txt 29",
                "up-to-date current " + dest + "t\\web.config 29",
            }));
  EXPECT_EQ(countLines("Up to date "), 3u);
}

TEST_F(RunObserverTest, TellsEachCollectedTargetInOrderWithThePatternsThatMatchedNothing) {
  // The patterns include a duplicate and blanks around a semicolon: the second t\a.txt is not
  // reported as unmatched, and t\none.txt is reported without its blank.
  ASSERT_TRUE(folder.writeFile("shop.deploy", R"(<Deploy>
    <Platform name="app">
      <Target name="t" deploy="all" include="t\a.txt;t\none.txt ; t\a.txt" exclude="t\*.md;*.zip"/>
      <Target name="u" deploy="all" include-once="t\once.txt;t\gone.txt"/>
    </Platform>
    <Platform name="web"><Target name="t" deploy="all" include="t\a.txt;t\a.txt;nowhere"/></Platform>
    <Platform name="stop"><Target name="x" deploy="build-result" include="nowhere"/></Platform>
    <Platform name="never"><Target name="t" deploy="all" include="nowhere"/></Platform>
  </Deploy>)"));
  RecordingObserver observer(folder.path());
  testing_support::TestProjectModel model;
  model.baseDirs["t"] = folder.path() + "t\\";
  // Both targets share one base folder. The patterns of u begin with that folder's name t, not
  // with the target's name, and t\once.txt does match.
  model.baseDirs["u"] = folder.path() + "t\\";
  // Target x's deploy rule finds no file: no event for it, and the run ends there.
  const PublishContext context{platform::NativeFileSystem(), printer.printer(), &observer,
                               DefaultWorkerCount()};
  EXPECT_FALSE(Deployer::run(context, folder.path(), "Shop.proj", &model, ""));
  EXPECT_EQ(observer.collected, (std::vector<std::string>{
                                    "t in .deploy\\default\\app: include=t\\none.txt exclude=*.zip",
                                    "u in .deploy\\default\\app: include-once=t\\gone.txt",
                                    "t in .deploy\\default\\web: include=nowhere",
                                }));
  // Targets of app and web were collected before x failed, yet none was planned: no plan is told
  // until collecting has succeeded for the whole run.
  EXPECT_TRUE(observer.planned.empty());
}

TEST_F(RunObserverTest, AnInterruptDuringACopyRemovesItsTemporaryFileAndStopsTheRun) {
  const std::string dest = ".deploy\\default\\app\\";
  FaultInjectingFileSystem interrupting(platform::NativeFileSystem());
  // The interrupt arrives while a.txt is being copied (no fault: the copy
  // itself must notice it).
  interrupting.failWhere(
      FileOperation::CopyFile,
      [](const std::string& path) {
        // The predicate serves as a hook: it raises the request as the copy begins and returns
        // false, so no fault is injected.
        if (path.find("a.txt") != std::string::npos) platform::RequestCancel();
        return false;
      },
      0);
  RecordingObserver observer(folder.path());
  EXPECT_FALSE(run(interrupting, observer));
  EXPECT_EQ(observer.events.back(), "failed interrupted " + dest + "t\\a.txt 2");
  EXPECT_EQ(std::count_if(observer.events.begin(), observer.events.end(),
                          [](const std::string& e) { return e.rfind("copied", 0) == 0; }),
            0);
  // No file of the fixture has "~" in its name, so a hit can only be a temporary file left by the
  // stopped copy.
  for (const std::string& entry : folder.listTree()) {
    EXPECT_EQ(entry.find("~"), std::string::npos) << entry;
  }
  EXPECT_FALSE(folder.exists(dest + "t\\a.txt"));

  // The next run copies what is left.
  platform::ResetCancel();
  // Without this the hook would raise the request again at the next copy of a.txt, and this run
  // would stop too.
  interrupting.clearFaults();
  RecordingObserver next(folder.path());
  EXPECT_TRUE(run(interrupting, next));
  EXPECT_TRUE(folder.exists(dest + "t\\a.txt"));
  EXPECT_TRUE(folder.exists(dest + "t\\b.txt"));
}

/// An interrupt in each phase before the copy: the run stops there. One in
/// a walk leaves the walk incomplete, so nothing may be deleted after it;
/// one in the cleanup stops it between two deletions.
TEST_F(RunObserverTest, AnInterruptStopsEveryPhaseAndNoCleanupFollowsAStoppedWalk) {
  const std::string dest = ".deploy\\default\\app\\";
  // Together with old.txt from SetUp these make three stale files, one of them in a subfolder.
  ASSERT_TRUE(folder.writeFile(dest + "old2.txt", "old"));
  ASSERT_TRUE(folder.writeFile(dest + "sub\\old3.txt", "old"));
  struct Case {
    const char* when;
    FileOperation operation;
    std::string fragment;       ///< the interrupt comes with the first such call
    std::size_t deletionsLeft;  ///< of the three stale files
  };
  // The cases share one folder and run in this order: the first two must leave all three stale
  // files, and only the last removes one. The deletion that raises the request still goes through,
  // so 3 - 1 = 2 remain.
  const Case cases[] = {
      {"listing the destination", FileOperation::ListDirectory, dest, 3},
      {"walking the sources", FileOperation::ListDirectory, "\\t\\", 3},
      {"deleting", FileOperation::DeleteFile, dest, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    // The request of the previous case still stands and would stop this run before it reached the
    // phase under test.
    platform::ResetCancel();
    FaultInjectingFileSystem interrupting(platform::NativeFileSystem());
    interrupting.failWhere(
        c.operation,
        [&c](const std::string& path) {
          if (path.find(c.fragment) != std::string::npos) platform::RequestCancel();
          return false;
        },
        0);
    RecordingObserver observer(folder.path());
    EXPECT_FALSE(run(interrupting, observer));
    std::size_t left = 0;
    for (const char* stale : {"old.txt", "old2.txt", "sub\\old3.txt"}) {
      left += folder.exists(dest + stale) ? 1 : 0;
    }
    EXPECT_EQ(left, c.deletionsLeft);
    // The file system wrapper is new for each case, so its count covers this run alone.
    EXPECT_EQ(interrupting.countOf(FileOperation::CopyFile), 0u);
  }
}

}  // namespace
}  // namespace deploycore
