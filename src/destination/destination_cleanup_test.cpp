#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "destination/destination_cleaner.h"
#include "destination/pipeline_test_support.h"
#include "messages/message_table.h"
#include "platform/file_system.h"
#include "platform/testing/fault_injecting_file_system.h"

namespace deploycore {
namespace {

using platform::testing::FaultInjectingFileSystem;
using platform::testing::FileOperation;
using testing_support::DeployDocument;
using testing_support::Line;
using testing_support::PipelineTest;
using testing_support::PrintedLine;

class DestinationCleanupTest : public PipelineTest {
 protected:
  /// Makes the destination with one target of build results `names` (and
  /// further attributes) and runs the phases up to the plan.
  void plan(const std::vector<std::string>& names, const std::string& attributes = "") {
    for (const std::string& name : names) ASSERT_TRUE(writeProjectFile(name));
    model.buildResults["app"] = names;
    makeDestination(R"(<Target name="app" deploy="build-result" ignore-assets="yes" )" +
                    attributes + "/>");
    ASSERT_TRUE(destination->setup() && destination->collectFiles());
    destination->prepare();
    printer.clear();
  }
  void deployed(const std::vector<std::string>& names) {
    for (const std::string& name : names) ASSERT_TRUE(folder.writeFile(inDestination(name), "d"));
  }
  /// What the destinations of one folder keep, as the driver works it out.
  std::shared_ptr<FolderCleanup> FolderCleanupOf(
      const std::vector<const PlatformDestination*>& destinations) {
    std::vector<const DeployTarget*> targets;
    for (const PlatformDestination* d : destinations) {
      for (const auto& target : d->getTargets()) targets.push_back(target.get());
    }
    return std::make_shared<FolderCleanup>(context, std::move(targets), ExecutorOf(context));
  }
  PrintedLine deleted(std::string_view name) {
    return Line("verbose", CreateMessage(kMessageDelete, destinationPath(name)));
  }
  /// A planned name in other letters than the deployed file: whether that
  /// keeps the file is the file system's answer.
  void cleanDeepestFolderFirst() {
    deployed({"a\\one.txt", "a\\b\\two.txt", "keep\\app.dll", "keep\\old.dll", "bin\\App.EXE"});
    plan({"keep\\app.dll", "Bin\\app.exe"});
    EXPECT_TRUE(destination->cleanDestination());
    if (fileSystem.namesIgnoreCase()) {
      EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{
                                     deleted("a\\one.txt"),
                                     deleted("keep\\old.dll"),
                                     deleted("a\\b\\two.txt"),
                                     deleted("a\\b\\"),
                                     deleted("a\\"),
                                 }));
      EXPECT_TRUE(folder.exists(inDestination("bin\\App.EXE")));
    } else {
      // bin\App.EXE is another file than the planned Bin\app.exe here.
      EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{
                                     deleted("a\\one.txt"),
                                     deleted("bin\\App.EXE"),
                                     deleted("keep\\old.dll"),
                                     deleted("a\\b\\two.txt"),
                                     deleted("bin\\"),
                                     deleted("a\\b\\"),
                                     deleted("a\\"),
                                 }));
    }
    EXPECT_TRUE(folder.exists(inDestination("keep\\app.dll")));
  }
};

TEST_F(DestinationCleanupTest, DeletesWhatIsNotPlannedDeepestFolderFirst) {
  cleanDeepestFolderFirst();
}

TEST_F(DestinationCleanupTest, WhereCaseIsIgnoredDeletesWhatIsNotPlannedDeepestFolderFirst) {
  foldCase();
  cleanDeepestFolderFirst();
}

/// Where letter case keeps names apart, only the exact planned name keeps a
/// file, while an include-once file is kept in any spelling (it may hold
/// edits made where it was published).
TEST_F(DestinationCleanupTest, WhereCaseMattersOnlyExactPlannedNamesKeepAFile) {
  if (fileSystem.namesIgnoreCase()) GTEST_SKIP() << "one file in any spelling here";
  ASSERT_TRUE(writeProjectFile("settings.ini"));
  deployed({"app.dll", "App.dll", "Settings.INI"});
  plan({"app.dll"}, R"(include-once="settings.ini")");
  EXPECT_TRUE(destination->cleanDestination());
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{deleted("App.dll")}));
  EXPECT_TRUE(folder.exists(inDestination("app.dll")));
  EXPECT_TRUE(folder.exists(inDestination("Settings.INI")));
}

/// Where letter case is ignored, a planned or include-once name keeps the
/// file of that name in any spelling.
TEST_F(DestinationCleanupTest, WhereCaseIsIgnoredAnySpellingKeepsAFile) {
  foldCase();
  ASSERT_TRUE(writeProjectFile("settings.ini"));
  deployed({"App.dll", "Settings.INI", "gone.txt"});
  plan({"app.dll"}, R"(include-once="settings.ini")");
  EXPECT_TRUE(destination->cleanDestination());
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{deleted("gone.txt")}));
  EXPECT_TRUE(folder.exists(inDestination("App.dll")));
  EXPECT_TRUE(folder.exists(inDestination("Settings.INI")));
}

TEST_F(DestinationCleanupTest, KeepsIncludeOnceFilesAndPlannedFolders) {
  ASSERT_TRUE(folder.makeFolder(inProject("data\\empty")));
  ASSERT_TRUE(writeProjectFile("settings.ini"));
  deployed({"settings.ini", "gone.txt"});
  ASSERT_TRUE(folder.makeFolder(inDestination("data\\empty")));
  plan({"app.dll"}, R"(include="data" include-once="settings.ini")");
  EXPECT_TRUE(destination->cleanDestination());
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{deleted("gone.txt")}));
  EXPECT_TRUE(folder.exists(inDestination("settings.ini")));
  EXPECT_TRUE(folder.exists(inDestination("data\\empty")));
}

/// A folder whose old files all go, while the copy puts a new file into it
/// (or below it): it stays, rather than be deleted, counted and made again.
TEST_F(DestinationCleanupTest, AFolderTheCopyFillsAgainStaysThoughEmptied) {
  deployed({"bin\\old.dll", "lib\\deep\\old.dll", "gone\\old.dll"});
  plan({"bin\\new.dll", "lib\\deep\\new\\x.dll"});
  EXPECT_TRUE(destination->cleanDestination());
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{
                                 deleted("bin\\old.dll"),
                                 deleted("gone\\old.dll"),
                                 deleted("lib\\deep\\old.dll"),
                                 deleted("gone\\"),
                             }));
  EXPECT_TRUE(folder.exists(inDestination("bin")));
  EXPECT_TRUE(folder.exists(inDestination("lib\\deep")));
  printer.clear();
  destination->copyFiles();
  EXPECT_TRUE(folder.exists(inDestination("bin\\new.dll")));
  EXPECT_TRUE(folder.exists(inDestination("lib\\deep\\new\\x.dll")));
}

TEST_F(DestinationCleanupTest, AnEmptyDestinationPrintsNothing) {
  plan({"app.dll"});
  EXPECT_TRUE(destination->cleanDestination());
  EXPECT_TRUE(printer.lines().empty());
}

TEST_F(DestinationCleanupTest, AFileThatCannotBeDeletedIsReportedAndStays) {
  deployed({"locked\\in-use.dll", "other.txt"});
  plan({"app.dll"});
  FaultInjectingFileSystem faults(platform::NativeFileSystem());
  const std::string locked = destinationPath("locked\\in-use.dll");
  faults.failOn(FileOperation::DeleteFile, locked, 5);
  {
    const auto use = fileSystem.use(faults);
    EXPECT_TRUE(destination->cleanDestination());
  }
  EXPECT_EQ(printer.lines(),
            (std::vector<PrintedLine>{
                deleted("other.txt"),
                Line("out", CreateMessage(kMessageDeleteFailed, 5, locked, faults.errorText(5))),
            }));
  EXPECT_TRUE(folder.exists(inDestination("locked\\in-use.dll")));
}

/// Two platforms of one name share the folder: neither cleanup deletes what
/// the other plans, and what neither plans is deleted once.
TEST_F(DestinationCleanupTest, DestinationsOfOneFolderKeepWhatEitherPlans) {
  for (const char* name : {"one.dll", "two.dll"}) ASSERT_TRUE(writeProjectFile(name));
  deployed({"one.dll", "two.dll", "stale.dll", "old\\x.txt"});
  model.buildResults["one"] = {"one.dll"};
  model.buildResults["two"] = {"two.dll"};
  DeployDocument first(testing_support::DeployXml(R"(<Target name="one" deploy="build-result"/>)"));
  DeployDocument second(
      testing_support::DeployXml(R"(<Target name="two" deploy="build-result"/>)"));
  PlatformDestination a(context, projectDir(), first.targets, &model, "", destinationDir());
  PlatformDestination b(context, projectDir(), second.targets, &model, "", destinationDir());
  for (PlatformDestination* d : {&a, &b}) ASSERT_TRUE(d->setup() && d->collectFiles());
  for (PlatformDestination* d : {&a, &b}) d->prepare();
  const auto cleanup = FolderCleanupOf({&a, &b});
  for (PlatformDestination* d : {&a, &b}) d->cleanAlong(cleanup);
  printer.clear();
  for (PlatformDestination* d : {&a, &b}) EXPECT_TRUE(d->cleanDestination());
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{
                                 deleted("stale.dll"),
                                 deleted("old\\x.txt"),
                                 deleted("old\\"),
                             }));
  for (PlatformDestination* d : {&a, &b}) d->copyFiles();
  EXPECT_TRUE(folder.exists(inDestination("one.dll")));
  EXPECT_TRUE(folder.exists(inDestination("two.dll")));
  EXPECT_TRUE(printer.at("out").empty());
}

TEST_F(DestinationCleanupTest, WhicheverDestinationOfTheFolderCleansFirstKeepsWhatEachPlans) {
  for (const char* name : {"one.dll", "two.dll", "three.dll"}) {
    ASSERT_TRUE(writeProjectFile(name));
    deployed({name});
    model.buildResults[name] = {name};
  }
  std::vector<std::unique_ptr<DeployDocument>> documents;
  std::vector<std::unique_ptr<PlatformDestination>> destinations;
  for (const char* name : {"one.dll", "two.dll", "three.dll"}) {
    documents.push_back(std::make_unique<DeployDocument>(testing_support::DeployXml(
        "<Target name=\"" + std::string(name) + "\" deploy=\"build-result\"/>")));
    destinations.push_back(std::make_unique<PlatformDestination>(
        context, projectDir(), documents.back()->targets, &model, "", destinationDir()));
  }
  for (auto& d : destinations) ASSERT_TRUE(d->setup() && d->collectFiles());
  for (auto& d : destinations) d->prepare();
  const auto cleanup =
      FolderCleanupOf({destinations[0].get(), destinations[1].get(), destinations[2].get()});
  for (auto& d : destinations) d->cleanAlong(cleanup);
  printer.clear();
  // The last one cleans first: it keeps what the other two plan as well.
  for (auto d = destinations.rbegin(); d != destinations.rend(); ++d) (*d)->cleanDestination();
  EXPECT_TRUE(printer.lines().empty());
}

/// A link in the destination folder is removed itself; what it leads to is
/// never walked nor touched.
TEST_F(DestinationCleanupTest, RemovesLinksNotWhatTheyLeadTo) {
  ASSERT_TRUE(folder.writeFile("elsewhere\\keep.txt", "k"));
  ASSERT_TRUE(folder.writeFile("elsewhere.txt", "k"));
  ASSERT_TRUE(folder.makeFolder(inDestination("")));
  if (!folder.makeSymlink(inDestination("linked"), "elsewhere") ||
      !folder.makeSymlink(inDestination("linked.txt"), "elsewhere.txt")) {
    GTEST_SKIP() << "no symbolic links on this system";
  }
  plan({"app.dll"});
  EXPECT_EQ(RelNames(destination->getFileList()),
            (std::vector<std::string>{".\\linked", ".\\linked.txt"}));
  EXPECT_TRUE(destination->cleanDestination());
  EXPECT_FALSE(folder.exists(inDestination("linked")));
  EXPECT_FALSE(folder.exists(inDestination("linked.txt")));
  EXPECT_EQ(folder.readFile("elsewhere\\keep.txt"), "k");
  EXPECT_EQ(folder.readFile("elsewhere.txt"), "k");
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{
                                 deleted("linked.txt"),
                                 deleted("linked"),
                             }));
}

#if !defined(_WIN32)
/// On POSIX a name may hold a backslash, which the library would read as a
/// separator: a file named ..\..\victim in the destination must not make the
/// cleanup delete the victim two folders up. The listing leaves such a name out.
TEST_F(DestinationCleanupTest, DeletesNothingOutsideTheDestinationFolder) {
  ASSERT_TRUE(folder.writeFile(inProject(".deploy\\victim"), "v"));
  ASSERT_TRUE(folder.makeFolder(inDestination("")));
  const std::string bait = platform::ToNativePath(destinationDir()) + "/..\\..\\victim";
  std::ofstream(bait) << "bait";
  plan({"app.dll"});
  EXPECT_TRUE(RelNames(destination->getFileList()).empty());
  EXPECT_TRUE(destination->cleanDestination());
  EXPECT_EQ(folder.readFile(inProject(".deploy\\victim")), "v");
  EXPECT_TRUE(std::ifstream(bait).good());
  EXPECT_TRUE(printer.lines().empty());
}
#endif

}  // namespace
}  // namespace deploycore
