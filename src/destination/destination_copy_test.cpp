/*
 * Runs the copy phase against a project folder and a destination folder on disk and checks what
 * was printed, in order, and what ended up there. All tests but the link test go through one
 * helper that plans, cleans and then copies, so the destination is settled before the copy starts.
 * The printer is cleared just before copying, which leaves only the lines of the copy phase to
 * compare. Faults and recorded calls come from a file system wrapped around the native one and put
 * in place for the copy alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "destination/pipeline_test_support.h"
#include "messages/message_table.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "target/action_observer.h"

namespace deploycore {
namespace {

using namespace std::chrono_literals;
using platform::testing::FaultInjectingFileSystem;
using platform::testing::FileOperation;
using testing_support::Line;
using testing_support::PipelineTest;
using testing_support::PrintedLine;

// The line builders return a level together with its text, so one comparison of the printed lines
// checks level, wording and order at once.
class DestinationCopyTest : public PipelineTest {
 protected:
  /// Plans the build results of the targets given as name => files, then
  /// cleans, and copies through `copyThrough`.
  void deploy(const std::vector<std::pair<std::string, std::vector<std::string>>>& targets,
              platform::FileSystem& copyThrough, const std::string& attributes = "") {
    std::string elements;
    for (const auto& [name, files] : targets) {
      for (const std::string& file : files) {
        // A file that a test wrote beforehand is kept: writing it again would change the write
        // time that makes it count as up to date. A file made here holds its own relative path as
        // content, which the content checks rely on.
        if (!folder.exists(inProject(file))) {
          ASSERT_TRUE(writeProjectFile(file, file));
        }
      }
      model.buildResults[name] = files;
      elements += "<Target name=\"" + name + "\" deploy=\"build-result\" ignore-assets=\"yes\" " +
                  attributes + "/>";
    }
    makeDestination(elements);
    // A failed ASSERT leaves only this helper, not the test that called it, so the comparisons
    // after it still run and may fail too.
    ASSERT_TRUE(destination->setup() && destination->collectFiles());
    destination->prepare();
    ASSERT_TRUE(destination->cleanDestination());
    printer.clear();
    // Switched only after planning and cleaning, so an injected fault or a recorded probe belongs
    // to the copy phase.
    const auto use = fileSystem.use(copyThrough);
    destination->copyFiles();
  }
  void deploy(const std::vector<std::pair<std::string, std::vector<std::string>>>& targets,
              const std::string& attributes = "") {
    deploy(targets, platform::NativeFileSystem(), attributes);
  }
  PrintedLine copied(std::string_view name) {
    // The message takes the full destination path first, then the relative name with its leading
    // dot: top.txt is expected as ".\top.txt".
    return Line("verbose",
                CreateMessage(kMessageCopy, destinationPath(name), ".\\" + std::string(name)));
  }
  PrintedLine upToDate(std::string_view name) {
    return Line("verbose",
                CreateMessage(kMessageUpToDate, destinationPath(name), ".\\" + std::string(name)));
  }
  PrintedLine created(std::string_view name) {
    return Line("debug", CreateMessage(kMessageCreateDirectory, destinationPath(name)));
  }
};

// The walk up from x.bin finds Data\Sub missing, then Data, and makes them in reverse. The second
// file shares the folder of the copy before it and so adds no folder line; top.txt lies directly
// in the destination folder and needs none.
TEST_F(DestinationCopyTest, CreatesTheMissingFoldersOutermostFirst) {
  deploy({{"app", {"Data\\Sub\\x.bin", "Data\\Sub\\y.bin", "top.txt"}}});
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{
                                 created("Data"),
                                 created("Data\\Sub"),
                                 copied("Data\\Sub\\x.bin"),
                                 copied("Data\\Sub\\y.bin"),
                                 copied("top.txt"),
                             }));
  EXPECT_EQ(folder.readFile(inDestination("Data\\Sub\\x.bin")), "Data\\Sub\\x.bin");
}

/// A colon in a name (which POSIX allows) separates nothing: the folders on
/// the way are those between backslashes, and no "12" folder is made for 12:00.log.
TEST_F(DestinationCopyTest, AColonInANameMakesNoFolder) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows names hold no colon";
#endif
  deploy({{"app", {"logs\\12:00.log", "logs\\a:b:c.log"}}});
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{
                                 created("logs"),
                                 copied("logs\\12:00.log"),
                                 copied("logs\\a:b:c.log"),
                             }));
  EXPECT_EQ(folder.readFile(inDestination("logs\\12:00.log")), "logs\\12:00.log");
  // These are the prefixes that a split at a colon would give: "logs\a" and "logs\a:b" from
  // a:b:c.log. Looking on disk also catches a folder made without a printed line.
  for (const char* folderName : {"logs\\12", "logs\\a", "logs\\a:b"}) {
    EXPECT_FALSE(folder.exists(inDestination(folderName))) << folderName;
  }
}

TEST_F(DestinationCopyTest, ProbesEachFolderOnce) {
  FaultInjectingFileSystem recorder(platform::NativeFileSystem());
  deploy({{"app", {"lib\\a.dll", "lib\\b.dll", "lib\\c.dll"}}}, recorder);
  const std::vector<std::string> probed = recorder.pathsOf(FileOperation::Attributes);
  // Exactly one, not at most one: a count of zero would mean that the probe bypassed the recorder.
  EXPECT_EQ(std::count(probed.begin(), probed.end(), destinationPath("lib")), 1);
  EXPECT_EQ(printer.at("verbose").size(), 3u);
}

TEST_F(DestinationCopyTest, UpToDateFilesAndFoldersAreLeftAlone) {
  ASSERT_TRUE(folder.makeFolder(inProject("assets\\empty")));
  for (const char* name : {"a.dll", "b.dll"}) {
    ASSERT_TRUE(writeProjectFile(name));
    ASSERT_TRUE(folder.setWriteTime(inProject(name), -1h));
    ASSERT_TRUE(folder.writeFile(inDestination(name), "deployed"));
    // The destination file takes over the source's write time, set an hour back, so that the two
    // times agree and no copy is planned.
    ASSERT_TRUE(folder.copyWriteTime(inProject(name), inDestination(name)));
  }
  deploy({{"app", {"a.dll", "b.dll"}}}, R"(include="assets")");
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{
                                 upToDate("a.dll"),
                                 upToDate("b.dll"),
                                 upToDate("assets\\empty\\"),
                             }));
  // The empty folder is planned as an entry of its own and reported as up to date, but the copy
  // phase makes folders only on the way to a file it copies.
  EXPECT_FALSE(folder.exists(inDestination("assets")));
}

TEST_F(DestinationCopyTest, AHostThatDropsUpToDateLinesIsSparedThemAndStillToldOfEachFile) {
  struct DroppingObserver : ActionObserver {
    void targetPlanned(const TargetPlan&) override {}
    void fileHandled(const FileEvent& event) override {
      actions.push_back(std::string(ActionName(event.action)) + " " + std::string(event.path));
    }
    // Refusing this one message turns off the up-to-date line, while the event is sent before that
    // choice is looked at.
    bool takesVerboseLinesOf(int number) const override { return number != kMessageUpToDate; }
    std::vector<std::string> actions;
  } observer;
  context.observer = &observer;
  ASSERT_TRUE(writeProjectFile("old.dll"));
  ASSERT_TRUE(folder.setWriteTime(inProject("old.dll"), -1h));
  ASSERT_TRUE(folder.writeFile(inDestination("old.dll"), "deployed"));
  ASSERT_TRUE(folder.copyWriteTime(inProject("old.dll"), inDestination("old.dll")));
  deploy({{"app", {"old.dll", "new.dll"}}});
  // The observer is a local of this test and the fixture outlives it, so the pointer is taken back
  // before it would dangle.
  context.observer = nullptr;
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{copied("new.dll")}));
  EXPECT_EQ(observer.actions, (std::vector<std::string>{"up-to-date " + destinationPath("old.dll"),
                                                        "copied " + destinationPath("new.dll")}));
}

TEST_F(DestinationCopyTest, ATargetWithNothingPlannedSaysSo) {
  // Excluding the only build result leaves the target's list empty, the case that returns before
  // any place is worked out.
  deploy({{"app", {"a.dll"}}}, R"(exclude="a.dll")");
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{Line("verbose", "Nothing to publish")}));
}

TEST_F(DestinationCopyTest, AFailedCopyIsReportedAndTheOthersGoOn) {
  FaultInjectingFileSystem faults(platform::NativeFileSystem());
  // The fault is keyed to the source path in the project, while the expected line names the
  // relative name and the destination path.
  faults.failOn(FileOperation::CopyFile, projectPath("b.dll"), 5);
  deploy({{"app", {"a.dll", "b.dll", "c.dll"}}}, faults);
  EXPECT_EQ(printer.lines(),
            (std::vector<PrintedLine>{
                copied("a.dll"),
                Line("out", CreateMessage(kMessageCopyFailed, 5, ".\\b.dll",
                                          destinationPath("b.dll"), faults.errorText(5))),
                copied("c.dll"),
            }));
  EXPECT_FALSE(folder.exists(inDestination("b.dll")));
}

/// A folder that cannot be made ends that target's copying (every level that
/// fails is reported); the next target is copied.
TEST_F(DestinationCopyTest, AFailedFolderCreationStopsOnlyThatTarget) {
  // Both levels of sub\deeper are missing. Creating sub fails with 5, and sub\deeper is still
  // tried and fails for want of its parent. The first error decides: as it is not the one for a
  // path too long, the target ends before b.txt.
  FaultInjectingFileSystem faults(platform::NativeFileSystem());
  faults.failOn(FileOperation::CreateDirectory, destinationPath("sub"), 5);
  deploy({{"one", {"sub\\deeper\\a.txt", "b.txt"}}, {"two", {"c.txt"}}}, faults);
  // Asserted, not just expected, because the lines are then read by index.
  ASSERT_EQ(printer.lines().size(), 3u);
  EXPECT_EQ(printer.lines()[0],
            Line("out", CreateMessage(kMessageCreateDirectoryFailed, 5, destinationPath("sub"),
                                      faults.errorText(5))));
  // The deeper level fails as well, with the system's own code.
  const std::string deeper = platform::ToHostText(
      " when creating the directory " + destinationPath("sub\\deeper") + ". Error message: ");
  EXPECT_EQ(printer.lines()[1].first, "out");
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
  // number after it is left unchecked, as it differs between systems.
  EXPECT_EQ(printer.lines()[1].second.rfind("Error ", 0), 0u);
  EXPECT_NE(printer.lines()[1].second.find(deeper), std::string::npos) << printer.lines()[1].second;
  EXPECT_EQ(printer.lines()[2], copied("c.txt"));
  EXPECT_FALSE(folder.exists(inDestination("b.txt")));
}

/// A link to a folder on a file's way is never written through, even when it
/// is there at copy time (the cleanup removes links, but one may come back
/// or fail to go): the copy of that target stops with message 5.
TEST_F(DestinationCopyTest, NeverWritesThroughALinkOnTheWay) {
  ASSERT_TRUE(folder.makeFolder("outside"));
  ASSERT_TRUE(writeProjectFile("sub\\a.txt", "a"));
  model.buildResults["app"] = {"sub\\a.txt"};
  // The steps of the helper are written out because the link has to appear between cleaning and
  // copying; made earlier, it would be removed by the cleanup.
  makeDestination(R"(<Target name="app" deploy="build-result" ignore-assets="yes"/>)");
  ASSERT_TRUE(destination->setup() && destination->collectFiles());
  destination->prepare();
  ASSERT_TRUE(destination->cleanDestination());
  if (!folder.makeSymlink(inDestination("sub"), folder.pathOf("outside"))) {
    GTEST_SKIP() << "no symbolic links here";
  }
  printer.clear();
  destination->copyFiles();
  // One line means that the folder error was the only outcome: the link is not accepted as a
  // folder, making "sub" fails on the name already taken, and no copy is begun.
  ASSERT_EQ(printer.lines().size(), 1u);
  EXPECT_EQ(printer.lines()[0].first, "out");
  EXPECT_EQ(printer.lines()[0].second.rfind("Error ", 0), 0u) << printer.lines()[0].second;
  EXPECT_FALSE(folder.exists("outside\\a.txt"));
}

}  // namespace
}  // namespace deploycore
