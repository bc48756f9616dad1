/*
 * Tests TargetCommandHost with a runner that starts no process, and RunCommand with real ones. The
 * fixture's runner notes the command, the folder and the environment it sees, then answers with
 * the fixture's result. A test thus picks an outcome by setting result, and reads the messages
 * from the string streams.
 */
#include "target_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using deploycore::cli::CommandResult;
using deploycore::cli::ProjectModel;
using deploycore::cli::RunCommand;
using deploycore::cli::TargetCommand;
using deploycore::cli::TargetCommandHost;
using deploycore::cli::TargetStep;

/// A project model with a prepare command for web and none for docs.
class TargetCommandHostTest : public ::testing::Test {
 protected:
  // The two commands cover both forms the model accepts: an argument list for web and a shell text
  // for docs.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(model.parse(R"({"targets": {"web": {"prepare": ["build", "web"]},
                                            "docs": {"finalize": "echo docs"}}})",
                            error))
        << error;
  }

  TargetCommandHost host(TargetStep step) {
    return TargetCommandHost(model, step, "release", out, err, false,
                             [this](const TargetCommand& command, const fs::path& folder) {
                               // The lambda holds the fixture by pointer and reads result when it
                               // is called, so a test may change result after the host is made.
                               ran.push_back(command.describe());
                               folders.push_back(folder);
                               // Read inside the runner, which shows that the variable is set
                               // before the command begins.
                               target = std::getenv("DEPLOYCORE_TARGET");
                               return result;
                             });
  }

  ProjectModel model{fs::path("project")};
  std::ostringstream out;
  std::ostringstream err;
  std::vector<std::string> ran;
  std::vector<fs::path> folders;
  std::string target;
  CommandResult result{true, 0, ""};
};

TEST_F(TargetCommandHostTest, RunsTheTargetsCommandForItsStep) {
  TargetCommandHost prepare = host(TargetStep::Prepare);
  EXPECT_TRUE(prepare.run("web"));
  EXPECT_EQ(ran, (std::vector<std::string>{"build web"}));
  EXPECT_EQ(folders, (std::vector<fs::path>{fs::path("project")}));
  EXPECT_EQ(target, "web");
  EXPECT_EQ(out.str(), "prepare web: build web\n");
  EXPECT_EQ(prepare.commandsRun(), 1);
}

TEST_F(TargetCommandHostTest, ATargetWithoutACommandHasNothingToDo) {
  TargetCommandHost prepare = host(TargetStep::Prepare);
  EXPECT_TRUE(prepare.run("docs"));
  // The model does not list this target at all, unlike docs, which merely lacks a prepare command.
  EXPECT_TRUE(prepare.run("unknown"));
  EXPECT_TRUE(prepare.run(std::nullopt));
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(prepare.commandsRun(), 0);
  EXPECT_EQ(out.str(), "");
}

TEST_F(TargetCommandHostTest, AFailedCommandAnswersFalseAndSaysWhy) {
  TargetCommandHost finalize = host(TargetStep::Finalize);
  result = CommandResult{true, 3, ""};
  EXPECT_FALSE(finalize.run("docs"));
  EXPECT_EQ(err.str(),
            "deploycore: error: the finalize command of target docs failed with exit "
            "code 3\n");
  // Emptied so that the second message is compared alone.
  err.str("");
  // The exit code is 0 here, so a host that looked at it alone would take this for success.
  result = CommandResult{false, 0, "No such file or directory"};
  EXPECT_FALSE(finalize.run("docs"));
  EXPECT_EQ(err.str(),
            "deploycore: error: the finalize command of target docs could not be "
            "started: No such file or directory\n");
}

TEST(RunCommandTest, GivesTheExitCodeOfAShellCommand) {
  TargetCommand command;
  // The shell itself ends with 3, so the test needs no other program.
  command.shellText = "exit 3";
  const CommandResult result = RunCommand(command, fs::temp_directory_path());
  EXPECT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exitCode, 3);
}

TEST(RunCommandTest, AProgramThatDoesNotExistIsNotStarted) {
  TargetCommand command;
  command.arguments = {"deploycore-no-such-program-here"};
  const CommandResult result = RunCommand(command, fs::temp_directory_path());
  EXPECT_FALSE(result.started);
  EXPECT_FALSE(result.error.empty());
}

}  // namespace
