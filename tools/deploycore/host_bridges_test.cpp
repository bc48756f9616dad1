/*
 * Drives the bridges mostly as the library does, through the function pointers and context of the
 * C structs, and checks what comes back. Names are collected by the Add callback, empty answers
 * are read from the bridge, and printed lines come from a string stream. Two tests make real
 * folders below the temporary directory, because the model walks the disk there.
 */
#include "host_bridges.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using deploycore::cli::ConsoleOutput;
using deploycore::cli::PrinterBridge;
using deploycore::cli::ProjectModel;
using deploycore::cli::ProjectModelBridge;
using deploycore::cli::Verbosity;

// Add ignores the list handle, and the tests pass nullptr for it, so the names go to this global.
// Clear it before a call whose names are compared, or those of earlier calls stay in front.
std::vector<std::string> g_Added;

void DEPLOYER_CALL Add(DeployerNameList*, const char* name) { g_Added.emplace_back(name); }

TEST(HostBridgesTest, TheProjectModelAnswersThroughTheCInterface) {
  ProjectModel model(fs::path("/p"));
  std::string error;
  ASSERT_TRUE(model.parse(R"({"targets": {"web": {"sourceFiles": ["a.html", "b.css"],
                                                  "buildResult": ["bin/w.dll"]}}})",
                          error));
  ProjectModelBridge bridge(model);
  const DeployerProjectModel* c = bridge.get();

  const char* base = c->getTargetBaseDirByTarget(c->context, "web");
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(std::string(base), model.baseFolderOf("web"));
  // An absent target has no base folder, which the C interface tells by nullptr.
  EXPECT_EQ(c->getTargetBaseDirByTarget(c->context, nullptr), nullptr);

  g_Added.clear();
  c->getSourceFilesByTarget(c->context, "web", nullptr, &Add);
  EXPECT_EQ(g_Added, (std::vector<std::string>{"a.html", "b.css"}));
  g_Added.clear();
  c->getBuildResultByTarget(c->context, "web", nullptr, &Add);
  // Build results come back with the platform's separators, so the expected path is converted too:
  // on Windows bin/w.dll becomes bin\w.dll.
  EXPECT_EQ(g_Added, (std::vector<std::string>{fs::path("bin/w.dll").make_preferred().string()}));
  EXPECT_TRUE(bridge.emptyAnswers().empty());

  // An empty answer stops the run; the command names it after the library's line.
  c->getBuildResultByTarget(c->context, "docs", nullptr, &Add);
  c->getSourceFilesByTarget(c->context, nullptr, nullptr, &Add);
  EXPECT_EQ(bridge.emptyAnswers(), (std::vector<std::string>{"the build result of target docs",
                                                             "the source files of target (none)"}));
}

TEST(HostBridgesTest, AnEmptyWalkHandedToTheLinkedCoreIsAnEmptyAnswer) {
  const fs::path project = fs::temp_directory_path() / "dc-bridge-empty-walk";
  fs::remove_all(project);
  fs::create_directories(project / "web");
  {
    // The inner block ends the model, the bridge and the listing before the folder is removed.
    ProjectModel model(project);
    ProjectModelBridge bridge(model);
    const auto walked = bridge.sourceListingOf("web");
    ASSERT_NE(walked, nullptr);
    EXPECT_TRUE(walked->names.empty());
    EXPECT_EQ(bridge.emptyAnswers(), (std::vector<std::string>{"the source files of target web"}));
    // The first listing is still held here, so a new one can not get the same address by chance
    // and look equal.
    EXPECT_NE(model.sourceListingOf("web"), walked) << "handed over, and forgotten by the model";
  }
  fs::remove_all(project);
}

TEST(HostBridgesTest, AnEmptyAnswerNamesABaseFolderThatIsNotThere) {
  // The random number keeps runs at the same time out of each other's folders.
  const fs::path project =
      fs::temp_directory_path() / ("dc-bridge-" + std::to_string(std::random_device{}()));
  fs::create_directories(project / "empty");
  fs::create_directories(project / "full");
  std::ofstream(project / "full" / "a.txt") << "a";
  ProjectModel model(project);
  std::string error;
  ASSERT_TRUE(model.parse(R"({"targets": {"moved": {"baseFolder": "old/place"}}})", error));
  ProjectModelBridge bridge(model);
  const DeployerProjectModel* c = bridge.get();
  // The target full has a file and leaves no note. The folder of empty exists, so its note is
  // plain. There is no entry for gone in the JSON, and moved points to old/place; neither folder
  // exists, so both notes name it.
  for (const char* target : {"full", "empty", "gone", "moved"}) {
    c->getSourceFilesByTarget(c->context, target, nullptr, &Add);
  }
  EXPECT_EQ(bridge.emptyAnswers(),
            (std::vector<std::string>{"the source files of target empty",
                                      "the source files of target gone (its base folder " +
                                          *model.baseFolderOf("gone") + " does not exist)",
                                      "the source files of target moved (its base folder " +
                                          *model.baseFolderOf("moved") + " does not exist)"}));
  // This overload reports through the error code instead of throwing, so a failed cleanup does not
  // fail the test.
  std::error_code ignored;
  fs::remove_all(project, ignored);
}

TEST(HostBridgesTest, ThePrinterSendsEachLevelToTheConsole) {
  std::ostringstream out;
  // Only verbose is set, so the console drops the debug text although the printer has a debug
  // function.
  ConsoleOutput console(out, Verbosity{false, true, false});
  PrinterBridge bridge(console);
  const DeployerHostPrinter* printer = bridge.get();
  printer->output(printer->context, "out\r\n");
  printer->verbose(printer->context, "verbose\r\n");
  printer->debug(printer->context, "debug\r\n");
  // A null text is dropped, without even an empty line.
  printer->output(printer->context, nullptr);
  EXPECT_EQ(out.str(), "out\nverbose\n");
  // Debug texts nobody shows are not asked for: the library does not make them.
  PrinterBridge withoutDebug(console, false);
  EXPECT_EQ(withoutDebug.get()->debug, nullptr);
  EXPECT_NE(withoutDebug.get()->verbose, nullptr);
}

}  // namespace
