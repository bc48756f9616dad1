/*
 * Checks one platform's destination on real files: what it lists, cleans, decides to copy and
 * holds back, and what it prints on the way. Tests write files, name build results in the model,
 * have makeDestination build the destination from Target elements, and then run single phases or
 * all of them. The order matters, because the destination folder is listed when the destination is
 * made: files deployed before must exist by then. That listing prints lines of its own, so tests
 * that compare the output of later phases clear the printer first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "destination/pipeline_test_support.h"
#include "messages/message_table.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/testing/fault_injecting_file_system.h"

namespace deploycore {
namespace {

using namespace std::chrono_literals;
using platform::testing::FaultInjectingFileSystem;
using platform::testing::FileOperation;
using testing_support::Line;
using testing_support::PipelineTest;
using testing_support::PrintedLine;

// Adds to the shared pipeline fixture the one check that two tests run under different rules for
// letter case.
class PlatformDestinationTest : public PipelineTest {
 protected:
  /// Decides the copy of files deployed before, some of them in other
  /// letters: whether bin\\app.exe is the deployed Bin\\App.exe is the file
  /// system's answer.
  void decideCopyRequirements() {
    struct Case {
      std::string name;
      std::optional<std::string> deployedAs;  ///< the name in the destination, if any
      std::chrono::nanoseconds sourceAge;
      std::chrono::nanoseconds deployedAge;
      bool mustCopy;
    };
    // The last value is the answer where letter case is ignored. Any difference in time asks for a
    // copy, not just a newer source: rolled-back.txt is two hours old, its deployed file one hour,
    // and it is still copied.
    const std::vector<Case> cases = {
        {"new.dll", std::nullopt, 0h, 0h, true},
        {"Bin\\App.exe", "bin\\app.exe", -1h, -1h, false},
        {"Bin\\Newer.exe", "bin\\newer.exe", -1h, -2h, true},
        {"same.txt", "same.txt", -1h, -1h, false},
        {"rolled-back.txt", "rolled-back.txt", -2h, -1h, true},
        {"newer.txt", "newer.txt", -1h, -2h, true},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) {
      ASSERT_TRUE(writeProjectFile(c.name));
      ASSERT_TRUE(folder.setWriteTime(inProject(c.name), c.sourceAge));
      if (c.deployedAs) {
        ASSERT_TRUE(folder.writeFile(inDestination(*c.deployedAs), "old"));
        ASSERT_TRUE(folder.setWriteTime(inDestination(*c.deployedAs), c.deployedAge));
      }
      names.push_back(c.name);
    }
    // The two up-to-date rows need identical times on both files, so the source's time is copied
    // over instead of relying on two separate calls with the same age.
    ASSERT_TRUE(folder.copyWriteTime(inProject("same.txt"), inDestination("same.txt")));
    ASSERT_TRUE(folder.copyWriteTime(inProject("Bin\\App.exe"), inDestination("bin\\app.exe")));
    model.buildResults["app"] = names;
    // The copy decisions work on the listing made here, so the deployed files have to be in place
    // with their final times.
    makeDestination(R"(<Target name="app" deploy="build-result" ignore-assets="yes"/>)");
    ASSERT_TRUE(destination->setup() && destination->collectFiles());
    // Plans the target before deciding, so the white list is filled when it is read below. The
    // copy phase is not run: the flag alone is checked.
    destination->prepare();
    const FileList& planned = target().getWhiteList();
    ASSERT_EQ(planned.len(), static_cast<int>(cases.size()));
    for (int position = 1; position <= planned.len(); ++position) {
      // The list counts from one and follows the order of the build results, so position 2 belongs
      // to cases[1], Bin\App.exe.
      const Case& c = cases[static_cast<std::size_t>(position - 1)];
      // Where letter case keeps names apart, bin\app.exe is not Bin\App.exe:
      // the planned file is not in the destination yet.
      const bool anotherFile =
          !fileSystem.namesIgnoreCase() && c.deployedAs && *c.deployedAs != c.name;
      EXPECT_EQ(planned.get(position)->getMustCopy(), c.mustCopy || anotherFile) << c.name;
    }
  }
};

TEST_F(PlatformDestinationTest, ListsWhatTheDestinationHolds) {
  ASSERT_TRUE(folder.writeFile(inDestination("a.txt"), "a"));
  ASSERT_TRUE(folder.writeFile(inDestination("sub\\b.txt"), "b"));
  makeDestination(R"(<Target name="one"/><Target name="two"/>)");
  EXPECT_EQ(destination->getBaseDir(), destinationDir());
  EXPECT_EQ(RelNames(destination->getFileList()),
            (std::vector<std::string>{".\\a.txt", ".\\sub\\", ".\\sub\\b.txt"}));
  // No phase has run yet, so these lines come from making the destination. A folder is listed with
  // a trailing backslash and ahead of what it holds.
  EXPECT_EQ(
      printer.lines(),
      (std::vector<PrintedLine>{
          Line("debug", CreateMessage(kMessageRuleFound, "existing", destinationPath("a.txt"))),
          Line("debug", CreateMessage(kMessageRuleFound, "existing", destinationPath("sub\\"))),
          Line("debug",
               CreateMessage(kMessageRuleFound, "existing", destinationPath("sub\\b.txt"))),
      }));
  EXPECT_EQ(PlatformDestinationTestAccess::targetCount(*destination), 2u);
}

// With no target nothing is planned or protected, so the cleanup keeps nothing. The destination
// folder itself stays.
TEST_F(PlatformDestinationTest, APlatformWithoutTargetsEmptiesItsFolder) {
  ASSERT_TRUE(folder.writeFile(inDestination("sub\\b.txt"), "b"));
  makeDestination("");
  printer.clear();
  ASSERT_TRUE(runAllPhases());
  EXPECT_FALSE(folder.exists(inDestination("sub")));
  EXPECT_TRUE(folder.exists(inDestination("")));
  // The file has to go before its folder, which can only be removed once it is empty.
  EXPECT_EQ(printer.lines(),
            (std::vector<PrintedLine>{
                Line("verbose", CreateMessage(kMessageDelete, destinationPath("sub\\b.txt"))),
                Line("verbose", CreateMessage(kMessageDelete, destinationPath("sub\\"))),
            }));
}

// Target two has no build results, so its rule finds no file and its collection fails; the loop
// over the targets breaks there.
TEST_F(PlatformDestinationTest, CollectionStopsAtTheFirstTargetThatFails) {
  ASSERT_TRUE(writeProjectFile("a.dll"));
  model.buildResults["one"] = {"a.dll"};
  model.buildResults["three"] = {"a.dll"};
  makeDestination(R"(<Target name="one" deploy="build-result" ignore-assets="yes"/>
                     <Target name="two" deploy="build-result"/>
                     <Target name="three" deploy="build-result" ignore-assets="yes"/>)");
  // Setup passes for all three targets, so the failure below belongs to the collection alone.
  ASSERT_TRUE(destination->setup());
  printer.clear();
  EXPECT_FALSE(destination->collectFiles());
  // a.dll is named once, for target one. A second such line would show that target three was
  // collected as well.
  EXPECT_EQ(printer.lines(),
            (std::vector<PrintedLine>{
                Line("debug", CreateMessage(kMessageRuleFound, "default", projectPath("a.dll"))),
                Line("out", CreateMessage(kMessageDeployRuleFindsNoFile, "two", "win32",
                                          "build-result", projectDir())),
            }));
}

TEST_F(PlatformDestinationTest, DecidesTheCopyRequirementByLastWriteTimes) {
  // A failed ASSERT in the helper leaves only the helper, so anything added after this call would
  // still run.
  decideCopyRequirements();
}

TEST_F(PlatformDestinationTest, WhereCaseIsIgnoredDecidesAgainstTheFileInOtherLetters) {
  // Folded before any file is written or listed. bin\app.exe then counts as the deployed
  // Bin\App.exe, and its equal time means no copy, where a system that keeps case apart expects
  // one.
  foldCase();
  decideCopyRequirements();
}

/// A file from outside the project folder would land outside the destination
/// folder: it is reported once and neither copied nor written anywhere.
TEST_F(PlatformDestinationTest, NeverWritesOutsideTheDestinationFolder) {
  ASSERT_TRUE(folder.writeFile("outside\\x.txt", "x"));
  ASSERT_TRUE(folder.writeFile("outside\\y.txt", "y"));
  ASSERT_TRUE(writeProjectFile("a.dll", "MZ"));
  model.buildResults["app"] = {"a.dll"};
  makeDestination(R"(<Target name="app" deploy="build-result" ignore-assets="yes"
      include="..\outside\x.txt" include-once="..\outside\y.txt"/>)");
  // Taken once the destination is made, so that the run itself accounts for each entry that is new
  // afterwards.
  const std::vector<std::string> before = folder.listTree();
  FaultInjectingFileSystem recorder(platform::NativeFileSystem());
  printer.clear();
  {
    // The recorder serves the phases alone, so the calls judged below are theirs and not the
    // test's own.
    const auto use = fileSystem.use(recorder);
    ASSERT_TRUE(runAllPhases());
  }
  const std::string x = folder.pathOf("outside\\x.txt");
  const std::string y = folder.pathOf("outside\\y.txt");
  // The relative name ..\outside\x.txt, joined to the destination folder, climbs out of it and
  // lands beside it, in .deploy\default\outside.
  const std::string xPlace = projectPath(".deploy\\default\\outside\\x.txt");
  const std::string yPlace = projectPath(".deploy\\default\\outside\\y.txt");
  // The include-once file is reported ahead of the include file, although the attributes stand the
  // other way round.
  EXPECT_EQ(printer.at("out"),
            (std::vector<std::string>{
                Line("out", CreateMessage(kMessageOutsideDestination, y, yPlace, destinationDir()))
                    .second,
                Line("out", CreateMessage(kMessageOutsideDestination, x, xPlace, destinationDir()))
                    .second,
            }));
  EXPECT_EQ(printer.containing("outside\\x.txt").size(), 3u) << "rule, plan and message 31";
  EXPECT_TRUE(printer.containing("from ..\\").empty());
  std::vector<std::string> after = folder.listTree();
  EXPECT_EQ(after.size(), before.size() + 1) << "only a.dll is new";
  EXPECT_TRUE(folder.exists(inDestination("a.dll")));
  for (const platform::testing::FileCall& call : recorder.calls()) {
    // What is written, created or deleted: a copy's target, else the path.
    const std::string& written =
        call.operation == FileOperation::CopyFile ? call.secondPath : call.path;
    // Reads are left out: the sources outside may be looked at, but nothing may be changed there.
    if (call.operation == FileOperation::CreateDirectory ||
        call.operation == FileOperation::WriteFile || call.operation == FileOperation::CopyFile ||
        call.operation == FileOperation::MoveFileReplacing ||
        call.operation == FileOperation::DeleteFile ||
        call.operation == FileOperation::RemoveDirectory) {
      // True when the path starts with the destination folder. The added backslash keeps out a
      // sibling folder whose name merely begins alike.
      EXPECT_EQ(written.rfind(destinationDir() + "\\", 0), 0u) << written;
    }
  }
}

#if defined(_WIN32)
/// A file on another drive keeps its own path as relative name, so its place
/// would be the file itself. Needs a second drive with a temporary folder
/// (Wine's Z:\tmp); skipped elsewhere.
TEST_F(PlatformDestinationTest, AFileOnAnotherDriveIsNotCopiedOntoItself) {
  platform::FileSystem& native = platform::NativeFileSystem();
  const std::string otherTemp = "Z:\\tmp";
  // With the project itself on Z: the source would not be on another drive, and the case could not
  // arise.
  if (EqualsIgnoreCase(projectDir().substr(0, 2), "Z:") ||
      !native.attributes(otherTemp).isPlainFolder()) {
    GTEST_SKIP() << "no second drive with a temporary folder";
  }
  const std::string source = otherTemp + "\\dc-other-drive-" +
                             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                             ".dll";
  ASSERT_TRUE(native.writeFile(source, "source"));
  ASSERT_TRUE(writeProjectFile("a.dll"));
  model.buildResults["app"] = {"a.dll"};
  makeDestination("<Target name=\"app\" deploy=\"build-result\" ignore-assets=\"yes\" include=\"" +
                  source + "\"/>");
  FaultInjectingFileSystem recorder(native);
  printer.clear();
  {
    const auto use = fileSystem.use(recorder);
    // Holding the file back does not make the run fail.
    EXPECT_TRUE(runAllPhases());
  }
  const std::optional<std::string> content = native.readFile(source);
  // The source lies outside the project folder, so the test deletes it itself, after its content
  // has been read for the check. A file that could not be read gives no value, which fails that
  // check too.
  native.deleteFile(source);
  EXPECT_EQ(content, "source");
  // Source and place are the same path here, so the message names it twice.
  EXPECT_EQ(printer.at("out"),
            (std::vector<std::string>{Line("out", CreateMessage(kMessageOutsideDestination, source,
                                                                source, destinationDir()))
                                          .second}));
  EXPECT_EQ(recorder.countOf(FileOperation::CopyFile), 1u) << "a.dll only";
}
#endif

/// A source path that fits while its destination place does not: the place
/// cannot be formed, and nothing is written for it (not even beside the
/// process's current folder).
TEST_F(PlatformDestinationTest, PlacesPastMaxPathArePublished) {
  // A source of 255 characters, whose place in the destination is far past
  // MAX_PATH, and one of over 1,000.
  const std::size_t room = 255 - projectDir().size() - std::string("long\\.dll").size();
  // With a project folder of 40 characters, room is 255 - 40 - 9 = 206 and this name has 215. The
  // project folder must stay shorter than 246 characters, or the unsigned subtraction wraps.
  const std::string name = "long\\" + std::string(room, 'a') + ".dll";
  std::string deeper = "deep";
  // Five steps of 201 characters and the 4 of "deep" make 1,009, and the file name brings it to
  // 1,015. Each folder name stays at 200, so the whole path is long and no single name is.
  for (int step = 0; step < 5; ++step) deeper += "\\" + std::string(200, 'd');
  deeper += "\\b.dll";
  ASSERT_TRUE(writeProjectFile(name, "long"));
  ASSERT_TRUE(writeProjectFile(deeper, "deeper"));
  model.buildResults["app"] = {name, deeper};
  makeDestination(R"(<Target name="app" deploy="build-result" ignore-assets="yes"/>)");
  printer.clear();
  ASSERT_TRUE(runAllPhases());
  EXPECT_TRUE(printer.at("out").empty()) << ::testing::PrintToString(printer.at("out"));
  // Guards the test itself: MAX_PATH is 260 with the closing null, so a place of 259 characters or
  // fewer would prove nothing.
  ASSERT_GT(destinationDir().size() + 1 + name.size(), 259u);
  EXPECT_EQ(folder.readFile(inDestination(name)), "long");
  EXPECT_EQ(folder.readFile(inDestination(deeper)), "deeper");
}

#if !defined(_WIN32)
TEST_F(PlatformDestinationTest, APlaceTheSystemRefusesFailsOnlyItsOwnFile) {
  // A source that fits PATH_MAX whose place does not: the folder on its way
  // is said with the system's error, and the target's other files are copied.
  std::string deep = "deep";
  // Each step adds 201 characters, a separator and a name of 200, for as long as the path stays
  // under the limit less 10.
  while (projectPath(deep).size() + 201 < platform::kLongestPath - 10) {
    deep += "\\" + std::string(200, 'd');
  }
  // Fills up what the loop left, a name of 1 to 201 characters. The folder's path ends 9 below the
  // limit and "\x.dll" adds 6, so the source fits by 3, while the destination's own folders push
  // the place over.
  deep += "\\" + std::string(platform::kLongestPath - 10 - projectPath(deep).size(), 'e');
  const std::string name = deep + "\\x.dll";
  ASSERT_TRUE(writeProjectFile(name, "deep"));
  ASSERT_TRUE(writeProjectFile("after.dll", "after"));
  model.buildResults["app"] = {name, "after.dll"};
  makeDestination(R"(<Target name="app" deploy="build-result" ignore-assets="yes"/>)");
  printer.clear();
  // The run still succeeds: copyFiles does not pass on that a target could not make a folder.
  ASSERT_TRUE(runAllPhases());
  const std::vector<std::string> out = printer.at("out");
  ASSERT_EQ(out.size(), 1u) << ::testing::PrintToString(out);
  const std::string refused =
      "Error " + std::to_string(platform::PathTooLongError()) + " when creating the directory ";
  // Only the start of the line is compared: the system's error number and the failed step, not
  // which folder was refused.
  EXPECT_EQ(out[0].rfind(refused, 0), 0u) << out[0];
  // after.dll stands behind the refused file in the build results, so its copy shows that the
  // target went on.
  EXPECT_EQ(folder.readFile(inDestination("after.dll")), "after");
}
#endif

}  // namespace
}  // namespace deploycore
