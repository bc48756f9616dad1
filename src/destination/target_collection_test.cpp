/*
 * Fills a project folder with small files, has a target collect from it, and checks which names
 * each rule took, in which order, and what was printed. A test first sets the base folder, source
 * files or build results of the host model under the key "app", then calls collect(), which builds
 * the destination, sets it up and collects. After that, collected() gives the names one rule holds
 * and the printer gives the lines. The model lives as long as the test while collect() makes a new
 * destination, so a later case in a loop must overwrite the lists of the one before. Tests about
 * folder access also route the file system through a wrapper that injects errors or records calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <string>
#include <vector>

#include "destination/pipeline_test_support.h"
#include "messages/create_message.h"
#include "messages/message_table.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "util/path_operations.h"

namespace deploycore {
namespace {

/// The text with every `\` written as `/`.
std::string WithSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

using testing_support::Line;
using testing_support::PipelineTest;
using testing_support::PrintedLine;
using Access = DeployTargetTestAccess;

/// A project with a target base folder app\ (two files, a subfolder and an
/// assets folder) and a build output bin\.
class TargetCollectionTest : public PipelineTest {
 protected:
  void SetUp() override {
    for (const char* name :
         {"app\\a.txt", "app\\b.txt", "app\\sub\\c.txt", "app\\.assets\\logo.png",
          "app\\.assets\\icons\\i.png", "bin\\app.dll", "bin\\app.pdb", "empty\\sub\\x.txt"}) {
      ASSERT_TRUE(writeProjectFile(name, name));
    }
    model.baseDirs["app"] = projectPath("app\\");
  }

  /// Sets up and collects a target; the collection's result.
  bool collect(const std::string& attributes) {
    // The name is fixed to "app", so the model's lists must stand under that key and the expected
    // messages carry it.
    makeDestination("<Target name=\"app\" " + attributes + "/>");
    // A failed setup is noted with EXPECT, because the ASSERT macros return without a value and do
    // not compile in a method that returns bool.
    EXPECT_TRUE(destination->setup());
    // Drops what setup printed, and the lines of an earlier call, so that tests can compare the
    // whole output with the lines of this collection.
    printer.clear();
    return destination->collectFiles();
  }
  // The names come back relative to the project folder, starting with ".\", in the order the rule
  // took them and with duplicates kept.
  std::vector<std::string> collected(std::string_view rule) {
    return RelNames(Access::collector(target(), rule).getFiles());
  }
  // The line names the file by its full path, unlike collected(), which gives the relative one.
  PrintedLine found(std::string_view rule, std::string_view name) {
    return Line("debug", CreateMessage(kMessageRuleFound, rule, projectPath(name)));
  }
};

// app\sub\c.txt must not show up: rule "all" stays in the base folder itself, while the assets
// folder is taken with its subfolders.
TEST_F(TargetCollectionTest, RuleAllTakesTheFilesDirectlyInTheBaseFolderAndTheAssets) {
  ASSERT_TRUE(collect(R"(deploy="all")"));
  EXPECT_EQ(collected("default"), (std::vector<std::string>{".\\app\\a.txt", ".\\app\\b.txt"}));
  // A subfolder is an entry of its own, ending with a backslash. The entries directly in .assets
  // come first, then the content of icons\.
  EXPECT_EQ(collected("assets"),
            (std::vector<std::string>{".\\app\\.assets\\icons\\", ".\\app\\.assets\\logo.png",
                                      ".\\app\\.assets\\icons\\i.png"}));
  // Compares the complete output, so one extra line at whatever level fails the test too.
  EXPECT_EQ(printer.lines(), (std::vector<PrintedLine>{
                                 found("default", "app\\a.txt"),
                                 found("default", "app\\b.txt"),
                                 found("assets", "app\\.assets\\icons\\"),
                                 found("assets", "app\\.assets\\logo.png"),
                                 found("assets", "app\\.assets\\icons\\i.png"),
                             }));
}

// bin\app.dll exists and would match the include rule. The include list stays empty because the
// failed deploy rule ends the collection before that rule runs.
TEST_F(TargetCollectionTest, RuleAllWithoutFilesFailsBeforeTheOtherRules) {
  model.baseDirs["app"] = projectPath("empty\\");
  EXPECT_FALSE(collect(R"(deploy="all" include="bin\app.dll")"));
  EXPECT_TRUE(collected("default").empty());
  EXPECT_TRUE(collected("include").empty());
  EXPECT_EQ(printer.lines(),
            (std::vector<PrintedLine>{
                Line("out", CreateHostMessage(kMessageDeployRuleFindsNoFile, "app", "win32", "all",
                                              projectPath("empty\\")))}));
}

/// A deploy rule that fails stops the run: it says why, at out level.
TEST_F(TargetCollectionTest, AFailedDeployRuleSaysWhy) {
  struct Case {
    const char* what;
    std::string attributes;
    std::optional<std::string> baseDir;
    std::vector<std::string> sourceFiles;
    std::vector<std::string> buildResult;
    std::string line;  ///< as the library makes it (paths in library form)
  };
  // The last argument of the no-file message tells where the rule looked: the project folder for
  // "build-result", the base folder for "all-files", and no value when the base folder is
  // relative. The missing-file message instead gives the full path of the file. A listed folder
  // such as bin counts as missing, since the rule wants files.
  const std::vector<Case> cases = {
      {"an empty build result",
       R"(deploy="build-result")",
       projectPath("app\\"),
       {},
       {},
       CreateMessage(kMessageDeployRuleFindsNoFile, "app", "win32", "build-result", projectDir())},
      {"no source files",
       R"(deploy="all-files")",
       projectPath("app\\"),
       {},
       {},
       CreateMessage(kMessageDeployRuleFindsNoFile, "app", "win32", "all-files",
                     projectPath("app\\"))},
      {"no usable base folder",
       R"(deploy="all")",
       "relative\\",
       {},
       {},
       CreateMessage(kMessageDeployRuleFindsNoFile, "app", "win32", "all", std::nullopt)},
      {"a missing build result",
       R"(deploy="build-result")",
       projectPath("app\\"),
       {},
       {"bin\\app.dll", "bin\\gone.dll"},
       CreateMessage(kMessageDeployRuleFileMissing, "app", "win32", projectPath("bin\\gone.dll"),
                     "build-result")},
      {"a build result that is a folder",
       R"(deploy="build-result")",
       projectPath("app\\"),
       {},
       {"bin"},
       CreateMessage(kMessageDeployRuleFileMissing, "app", "win32", projectPath("bin"),
                     "build-result")},
      {"a missing source file",
       R"(deploy="all-files")",
       projectPath("app\\"),
       {"gone.txt"},
       {},
       CreateMessage(kMessageDeployRuleFileMissing, "app", "win32", projectPath("app\\gone.txt"),
                     "all-files")},
  };
  for (const Case& c : cases) {
    // A case without a base folder would keep the one left by the case before it; every case here
    // gives one.
    if (c.baseDir) model.baseDirs["app"] = *c.baseDir;
    // Both lists are written in each round, even when empty, so that an entry such as bin\gone.dll
    // does not leak into the next case.
    model.sourceFiles["app"] = c.sourceFiles;
    model.buildResults["app"] = c.buildResult;
    EXPECT_FALSE(collect(c.attributes)) << c.what;
    // Only out lines are compared, so debug lines about files found before the failure do not
    // matter. Line() puts the message into the form in which it is printed, and its second half is
    // the text without the level.
    EXPECT_EQ(printer.at("out"), (std::vector<std::string>{Line("out", c.line).second})) << c.what;
  }
}

/// One file of a deploy rule that can not be read for a reason of its own
/// (a path too long to be named, one the system refuses) is said, and the
/// rule goes on without it: it never stops the run.
TEST_F(TargetCollectionTest, AListedFileThatCanNotBeNamedOrReadIsSaidAndTheRuleGoesOn) {
  // A file past MAX_PATH is found like any other.
  std::string deep = "bin";
  // Five steps of 201 characters after "bin", then the nine of \deep.dll, give 1017 characters
  // below the project folder. Each single folder name stays at 200 characters, because Windows
  // file systems limit one name to 255.
  for (int step = 0; step < 5; ++step) deep += "\\" + std::string(200, 'd');
  deep += "\\deep.dll";
  ASSERT_TRUE(writeProjectFile(deep, "deep"));
  // This name alone has kMaxPathLength letters, so the full path is over the limit however short
  // the project folder's own path is.
  const std::string tooLong = "bin\\" + std::string(kMaxPathLength, 'd') + ".dll";
  platform::testing::FaultInjectingFileSystem faults(platform::NativeFileSystem());
  faults.failOn(platform::testing::FileOperation::ListDirectory, projectPath("bin\\app.pdb"), 13);
  struct Case {
    const char* what;
    std::vector<std::string> buildResult;
    std::vector<std::string> found;
    std::vector<std::string> outLines;
  };
  const std::vector<Case> cases = {
      {"past MAX_PATH", {"bin\\app.dll", deep}, {".\\bin\\app.dll", ".\\" + deep}, {}},
      {"too long to be named",
       {"bin\\app.dll", tooLong},
       {".\\bin\\app.dll"},
       {CreateMessage(kMessagePathTooLong, tooLong, projectPath(tooLong),
                      projectPath(tooLong).size(), kMaxPathLength)}},
      {"refused by the system",
       {"bin\\app.dll", "bin\\app.pdb"},
       {".\\bin\\app.dll"},
       {CreateMessage(kMessageSourceFolderUnreadable, 13, projectPath("bin\\"),
                      platform::NativeFileSystem().errorText(13))}},
  };
  for (const Case& c : cases) {
    model.buildResults["app"] = c.buildResult;
    // The wrapper stays in place for as long as this variable lives, here one round of the loop,
    // so setup runs through it as well.
    const auto use = fileSystem.use(faults);
    // In the last two cases the file that is left out is also the last one listed, and the
    // collection still succeeds. A missing last file would make it fail, so the two conditions
    // must stay apart.
    EXPECT_TRUE(collect(R"(deploy="build-result" ignore-assets="yes")")) << c.what;
    EXPECT_EQ(collected("default"), c.found) << c.what;
    std::vector<std::string> expected;
    for (const std::string& line : c.outLines) expected.push_back(Line("out", line).second);
    EXPECT_EQ(printer.at("out"), expected) << c.what;
  }
}

// The step's result follows the last entry alone, while files found before it stay collected. With
// app.dll first and missing.dll last the collection fails, yet app.dll is still in the list.
TEST_F(TargetCollectionTest, TheLastListedFileDecidesTheDefaultStep) {
  struct Case {
    std::vector<std::string> buildResult;
    bool collected;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {{"bin\\missing.dll", "bin\\app.dll"}, true, {".\\bin\\app.dll"}},
      {{"bin\\app.dll", "bin\\missing.dll"}, false, {".\\bin\\app.dll"}},
      {{"bin\\*.dll", projectPath("app\\a.txt")}, true, {".\\bin\\app.dll", ".\\app\\a.txt"}},
      // An empty list is a failed step, as rule "all" on a folder without files.
      {{}, false, {}},
  };
  for (const Case& c : cases) {
    model.buildResults["app"] = c.buildResult;
    EXPECT_EQ(collect(R"(deploy="build-result" ignore-assets="yes")"), c.collected);
    EXPECT_EQ(collected("default"), c.names);
  }
}

/// A listed build result that is missing, not last, is said at out level and
/// kept for the cleanup; the last one decides the step as before.
TEST_F(TargetCollectionTest, AMissingBuildResultBeforeTheLastIsSaidAndKept) {
  // Two entries do not exist, one is written with a slash, and app.pdb comes last so that the step
  // as a whole succeeds.
  model.buildResults["app"] = {"bin\\gone.dll", "bin/app.dll", "bin\\sub", "bin\\app.pdb"};
  ASSERT_TRUE(collect(R"(deploy="build-result" ignore-assets="yes")"));
  EXPECT_EQ(collected("default"), (std::vector<std::string>{".\\bin\\app.dll", ".\\bin\\app.pdb"}));
  // The missing names are kept relative to the project folder and in listed order, whereas the
  // printed lines give full paths.
  EXPECT_EQ(target().getMissingBuildResults(),
            (std::vector<std::string>{".\\bin\\gone.dll", ".\\bin\\sub"}));
  EXPECT_EQ(printer.at("out"),
            (std::vector<std::string>{
                Line("out", CreateMessage(kMessageBuildResultMissing, projectPath("bin\\gone.dll"),
                                          "app", "win32"))
                    .second,
                Line("out", CreateMessage(kMessageBuildResultMissing, projectPath("bin\\sub"),
                                          "app", "win32"))
                    .second}));
}

TEST_F(TargetCollectionTest, SourceFilesAreTakenBelowTheTargetBaseFolder) {
  model.sourceFiles["app"] = {"a.txt", "sub\\c.txt", projectPath("bin\\app.pdb")};
  EXPECT_TRUE(collect(R"(deploy="all-files" ignore-assets="yes")"));
  EXPECT_EQ(collected("default"),
            (std::vector<std::string>{".\\app\\a.txt", ".\\app\\sub\\c.txt", ".\\bin\\app.pdb"}));

  model.sourceFiles["app"] = {};
  EXPECT_FALSE(collect(R"(deploy="all-files")"));
}

TEST_F(TargetCollectionTest, PatternsAreTakenBelowTheProjectFolder) {
  // The patterns start at the project folder, not at app\. A plain folder name such as app\sub
  // takes the files in it, and nothing\*.x matches nothing without failing the collection.
  ASSERT_TRUE(collect(R"(deploy="all" ignore-assets="YES" include="bin\*.dll;bin\app.dll;app\sub"
      exclude="app\b.txt" include-once="bin\app.pdb;nothing\*.x")"));
  // app.dll is there twice because two patterns name it: the rule does not remove duplicates.
  EXPECT_EQ(collected("include"),
            (std::vector<std::string>{".\\bin\\app.dll", ".\\bin\\app.dll", ".\\app\\sub\\c.txt"}));
  EXPECT_EQ(collected("exclude"), (std::vector<std::string>{".\\app\\b.txt"}));
  EXPECT_EQ(collected("include-once"), (std::vector<std::string>{".\\bin\\app.pdb"}));
  EXPECT_TRUE(collected("assets").empty());
  // With assets ignored, the rule must not leave a line in the output either. The value is written
  // "YES" to show that its case does not matter.
  EXPECT_TRUE(printer.containing("Rule assets").empty());
  EXPECT_EQ(
      printer.containing("Rule include found"),
      (std::vector<PrintedLine>{found("include", "bin\\app.dll"), found("include", "bin\\app.dll"),
                                found("include", "app\\sub\\c.txt")}));
}

/// A Windows file name cannot hold `/`: written in a pattern or in a name
/// from the host, alone or mixed with `\`, it parts steps as `\` does.
TEST_F(TargetCollectionTest, ASlashInPatternsAndHostNamesIsABackslash) {
  struct Case {
    const char* label;
    std::string attributes;
    std::optional<std::string> baseDir;
    std::vector<std::string> buildResult;
    std::vector<std::string> sourceFiles;
  };
  // c.txt is named once as a file and once through its folder app\sub, so it must come out twice
  // in each spelling.
  const std::string rules =
      R"(include="app\sub\c.txt;bin\*.dll;app\sub" exclude="app\b.txt;bin\*.pdb" )"
      R"(include-once="app\.assets\icons\i.png" ignore-assets="yes")";
  const std::string base = projectPath("app\\");
  // All spellings must give the same names. The mixed one adds doubled separators, "." steps and a
  // trailing slash: bin//app.dll and bin/./app.pdb still become bin\app.dll and bin\app.pdb.
  const std::vector<Case> cases = {
      {"backslashes", rules, base, {"bin\\app.dll", "bin\\app.pdb"}, {"sub\\c.txt", "a.txt"}},
      {"slashes",
       WithSlashes(rules),
       WithSlashes(base),
       {"bin/app.dll", "bin/app.pdb"},
       {"sub/c.txt", "a.txt"}},
      {"mixed",
       R"(include="app/sub\c.txt;bin/*.dll;app\sub/" exclude="app/b.txt;bin\/*.pdb" )"
       R"(include-once="app/.assets\icons/i.png" ignore-assets="yes")",
       base,
       {"bin//app.dll", "bin/./app.pdb"},
       {"sub/c.txt", "./a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    model.baseDirs["app"] = c.baseDir;
    model.buildResults["app"] = c.buildResult;
    model.sourceFiles["app"] = c.sourceFiles;
    ASSERT_TRUE(collect(R"(deploy="build-result" )" + c.attributes));
    EXPECT_EQ(collected("default"),
              (std::vector<std::string>{".\\bin\\app.dll", ".\\bin\\app.pdb"}));
    EXPECT_EQ(
        collected("include"),
        (std::vector<std::string>{".\\app\\sub\\c.txt", ".\\bin\\app.dll", ".\\app\\sub\\c.txt"}));
    EXPECT_EQ(collected("exclude"), (std::vector<std::string>{".\\app\\b.txt", ".\\bin\\app.pdb"}));
    EXPECT_EQ(collected("include-once"),
              (std::vector<std::string>{".\\app\\.assets\\icons\\i.png"}));
    // Collects again from the same model with the other deploy rule, so that host source files are
    // covered as well as build results.
    ASSERT_TRUE(collect(R"(deploy="all-files" )" + c.attributes));
    EXPECT_EQ(collected("default"),
              (std::vector<std::string>{".\\app\\sub\\c.txt", ".\\app\\a.txt"}));
  }
}

/// A step `**` reaches any depth in include, exclude and include-once
/// patterns, written with `\` or `/`, and never walks into the publish folder.
TEST_F(TargetCollectionTest, AnyDepthStepsWorkInEveryPatternKind) {
  // old.txt would match the include pattern for .txt files at any depth, so a walk into the
  // publish folder would show up in the collected names.
  ASSERT_TRUE(writeProjectFile(".deploy\\default\\win32\\app\\old.txt"));
  ASSERT_TRUE(writeProjectFile("bin\\x\\y\\deep.pdb"));
  // Made outside the loop, so it gathers the calls of both rounds for the check at the end.
  platform::testing::FaultInjectingFileSystem recorder(platform::NativeFileSystem());
  for (const char* separator : {"\\", "/"}) {
    SCOPED_TRACE(separator);
    const auto with = [separator](std::string text) {
      for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|')) {
        text.replace(at, 1, separator);
      }
      return text;
    };
    makeDestination(with(R"(<Target name="app" deploy="all" ignore-assets="yes" )"
                         R"(include="**|*.txt" exclude="app|**|c.txt;empty|**" )"
                         R"(include-once="**|*.pdb"/>)"));
    ASSERT_TRUE(destination->setup());
    {
      // The destination's own listing aside: only the collection is watched.
      const auto use = fileSystem.use(recorder);
      ASSERT_TRUE(destination->collectFiles());
    }
    EXPECT_EQ(collected("include"),
              (std::vector<std::string>{".\\app\\a.txt", ".\\app\\b.txt", ".\\app\\sub\\c.txt",
                                        ".\\empty\\sub\\x.txt"}));
    EXPECT_EQ(collected("exclude"),
              (std::vector<std::string>{".\\app\\sub\\c.txt", ".\\empty\\sub\\",
                                        ".\\empty\\sub\\x.txt"}));
    EXPECT_EQ(collected("include-once"),
              (std::vector<std::string>{".\\bin\\app.pdb", ".\\bin\\x\\y\\deep.pdb"}));
  }
  // Without a recorded call the loop below would pass without having checked anything.
  ASSERT_FALSE(recorder.calls().empty());
  for (const platform::testing::FileCall& call : recorder.calls()) {
    EXPECT_EQ(call.path.find(".deploy"), std::string::npos) << call.path;
  }
}

/// Without a base folder from the host nothing may be read relative to the
/// process's current folder: only fully qualified names are looked at.
TEST_F(TargetCollectionTest, AnAbsentBaseFolderReadsNothingRelative) {
  platform::testing::FaultInjectingFileSystem recorder(platform::NativeFileSystem());
  model.baseDirs["app"] = std::nullopt;
  // The relative a.txt has nothing to be joined to and is passed over. The full path comes last,
  // so the step succeeds with that one file.
  model.sourceFiles["app"] = {"a.txt", projectPath("bin\\app.dll")};
  {
    const auto use = fileSystem.use(recorder);
    EXPECT_FALSE(collect(R"(deploy="all")"));
    EXPECT_TRUE(collected("default").empty());

    EXPECT_TRUE(collect(R"(deploy="all-files")"));
    EXPECT_EQ(collected("default"), (std::vector<std::string>{".\\bin\\app.dll"}));
    // The assets rule is not switched off here; without a base folder it has no place to look.
    EXPECT_TRUE(collected("assets").empty());

    // With the order turned round, the name that cannot be resolved is the last one and the step
    // fails.
    model.sourceFiles["app"] = {projectPath("bin\\app.dll"), "a.txt"};
    EXPECT_FALSE(collect(R"(deploy="all-files")"));
  }
  for (const platform::testing::FileCall& call : recorder.calls()) {
    // Searching backwards from position 0 can match only at the start, so this tests that the path
    // begins with the project folder.
    EXPECT_TRUE(call.path.rfind(projectDir(), 0) == 0) << call.path;
  }
}

TEST_F(TargetCollectionTest, ARelativeBaseFolderCountsAsNone) {
  model.baseDirs["app"] = std::string("app\\");
  EXPECT_FALSE(collect(R"(deploy="all")"));
  model.baseDirs["app"] = std::string("");
  EXPECT_FALSE(collect(R"(deploy="all")"));
}

}  // namespace
}  // namespace deploycore
