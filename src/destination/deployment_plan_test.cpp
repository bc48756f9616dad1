#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destination/pipeline_test_support.h"
#include "messages/message_table.h"
#include "platform/file_system.h"
#include "platform/testing/fault_injecting_file_system.h"

namespace deploycore {
namespace {

using testing_support::Line;
using testing_support::PipelineTest;
using testing_support::PrintedLine;
using Access = DeployTargetTestAccess;

class DeploymentPlanTest : public PipelineTest {
 protected:
  void SetUp() override {
    for (const char* name : {"bin\\a.dll", "bin\\b.dll", "settings.ini", "first.txt"}) {
      ASSERT_TRUE(writeProjectFile(name));
    }
  }
  /// Sets up, collects and plans one target.
  void plan(const std::string& attributes) {
    makeDestination("<Target name=\"app\" deploy=\"build-result\" ignore-assets=\"yes\" " +
                    attributes + "/>");
    ASSERT_TRUE(destination->setup());
    ASSERT_TRUE(destination->collectFiles());
    printer.clear();
    target().plan();
  }
  PrintedLine excluded(std::string level, std::string_view name) {
    return Line(std::move(level), CreateMessage(kMessageExclude, projectPath(name)));
  }
  PrintedLine included(std::string_view name) {
    return Line("debug", CreateMessage(kMessageInclude, projectPath(name)));
  }
};

TEST_F(DeploymentPlanTest, WeighsTheRulesAgainstEachOther) {
  ASSERT_TRUE(folder.writeFile(inDestination("settings.ini"), "deployed"));
  model.buildResults["app"] = {"bin\\a.dll", "bin\\b.dll", "settings.ini"};
  plan(R"(include="bin\a.dll;settings.ini" exclude="bin\b.dll;bin\b.dll;first.txt"
          include-once="settings.ini;first.txt")");
  // An include-once file whose place is free comes first, even when excluded.
  EXPECT_EQ(RelNames(target().getWhiteList()),
            (std::vector<std::string>{".\\first.txt", ".\\bin\\a.dll"}));
  EXPECT_EQ(RelNames(Access::blackList(target())),
            (std::vector<std::string>{".\\bin\\b.dll", ".\\bin\\b.dll", ".\\first.txt",
                                      ".\\settings.ini"}));
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{
                                 excluded("verbose", "bin\\b.dll"),
                                 excluded("verbose", "bin\\b.dll"),
                                 excluded("verbose", "first.txt"),
                                 excluded("debug", "settings.ini"),
                                 included("first.txt"),
                                 included("bin\\a.dll"),
                                 excluded("debug", "bin\\b.dll"),
                                 excluded("debug", "settings.ini"),
                                 included("bin\\a.dll"),
                                 excluded("debug", "settings.ini"),
                             }));
}

TEST_F(DeploymentPlanTest, WithoutFurtherRulesTheWhiteListIsTheDefaultFilesOnce) {
  model.buildResults["app"] = {"bin\\a.dll", "bin\\*.dll"};
  plan("");
  EXPECT_EQ(RelNames(target().getWhiteList()),
            (std::vector<std::string>{".\\bin\\a.dll", ".\\bin\\b.dll"}));
  EXPECT_EQ(Access::blackList(target()).len(), 0);
  EXPECT_EQ(printer.at("debug").size(), 3u);
}

/// Where letter case keeps names apart, bin\A.dll and bin\a.dll are two
/// files, but the white list holds one per name ignoring case: the second is
/// reported, not left out without a word. The same file named twice is not.
TEST_F(DeploymentPlanTest, ASecondFileOfTheSameNameInOtherLettersIsReported) {
  if (fileSystem.namesIgnoreCase()) GTEST_SKIP() << "one file in any spelling here";
  ASSERT_TRUE(writeProjectFile("bin\\A.dll"));
  model.buildResults["app"] = {"bin\\A.dll"};
  plan(R"(include="bin\*.dll;bin\A.dll")");
  EXPECT_EQ(RelNames(target().getWhiteList()),
            (std::vector<std::string>{".\\bin\\A.dll", ".\\bin\\b.dll"}));
  const PrintedLine reported =
      Line("out", CreateMessage(kMessageNameDiffersInCase, projectPath("bin\\a.dll"),
                                projectPath("bin\\A.dll")));
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{
                                 included("bin\\A.dll"),
                                 included("bin\\A.dll"),
                                 reported,
                                 included("bin\\b.dll"),
                                 included("bin\\A.dll"),
                             }));
}

/// Where letter case is ignored, bin\a.dll and BIN\a.dll are one file: the
/// second name adds nothing to the white list and is no error.
TEST_F(DeploymentPlanTest, WhereCaseIsIgnoredTwoSpellingsOfOneFileArePlannedOnce) {
  foldCase();
  model.buildResults["app"] = {"bin\\a.dll"};
  plan(R"(include="BIN\a.dll")");
  EXPECT_EQ(RelNames(target().getWhiteList()), (std::vector<std::string>{".\\bin\\a.dll"}));
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{
                                 included("bin\\a.dll"),
                                 included("BIN\\a.dll"),
                             }));
}

/// An include-once file from outside the project folder would have its place
/// outside the destination folder: that place is never probed.
TEST_F(DeploymentPlanTest, NeverProbesAnIncludeOncePlaceOutsideTheDestination) {
  ASSERT_TRUE(folder.writeFile("outside\\x.txt", "x"));
  ASSERT_TRUE(folder.writeFile("proj\\.deploy\\default\\outside\\x.txt", "beside"));
  model.buildResults["app"] = {"bin\\a.dll"};
  platform::testing::FaultInjectingFileSystem recorder(platform::NativeFileSystem());
  {
    const auto use = fileSystem.use(recorder);
    plan(R"(include-once="..\outside\x.txt")");
  }
  EXPECT_EQ(RelNames(target().getWhiteList()),
            (std::vector<std::string>{"..\\outside\\x.txt", ".\\bin\\a.dll"}));
  EXPECT_TRUE(recorder.pathsOf(platform::testing::FileOperation::FileExists).empty());
}

}  // namespace
}  // namespace deploycore
