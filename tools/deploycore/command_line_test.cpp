/*
 * Runs ParseCommandLine on made-up argument lists and checks what it stores, prints and returns.
 * The tests go through one helper, which gives each call a fresh Invocation and its own two string
 * streams, so no result carries over from one command line to the next. An empty return value
 * means the command goes on and the Invocation can be checked, while a value means it ended with
 * help, the version or a usage error. The last two tests need real folders and files, because a
 * project path is looked up on disk while the arguments are read. The last one also changes the
 * current directory of the whole process and must put it back.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "messages/message_table.h"

namespace {

using deploycore::cli::Invocation;
using deploycore::cli::kExitUsage;
using deploycore::cli::ParseCommandLine;
using deploycore::cli::Subcommand;

struct Parsed {
  // Test this for presence before its value: an optional holding 0 (after --help) still converts
  // to true, and an empty one never equals 0.
  std::optional<int> done;
  Invocation invocation;
  std::string out;
  std::string err;
};

// Puts the program name in front, since argv[0] is not an argument. The vector holds borrowed
// pointers, so every string must live until the call returns; a temporary's c_str() in the
// argument list does, as it lasts to the end of the full expression.
Parsed Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "deploycore");
  Parsed parsed;
  std::ostringstream out;
  std::ostringstream err;
  parsed.done = ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(),
                                 parsed.invocation, out, err);
  parsed.out = out.str();
  parsed.err = err.str();
  return parsed;
}

TEST(CommandLineTest, ReadsEachSubcommand) {
  Parsed publish = Parse({"publish", "shop/Shop.proj", "-c", "Release", "--dry-run", "-v"});
  // ASSERT stops the test here, because the fields below mean nothing once the command has ended
  // with an error.
  ASSERT_FALSE(publish.done) << publish.err;
  EXPECT_EQ(publish.invocation.subcommand, Subcommand::Publish);
  EXPECT_EQ(publish.invocation.projectFile, "shop/Shop.proj");
  EXPECT_EQ(publish.invocation.configuration, "Release");
  EXPECT_TRUE(publish.invocation.dryRun);
  EXPECT_FALSE(publish.invocation.durable);
  EXPECT_TRUE(publish.invocation.verbosity.verbose);
  EXPECT_TRUE(Parse({"publish", "Shop.proj", "--durable"}).invocation.durable);
  EXPECT_FALSE(publish.invocation.modelFile);

  // The -q stands before the subcommand and -v above after it: these options are taken in both
  // places.
  Parsed prepare = Parse({"-q", "prepare", "Shop.proj", "--model", "m.json"});
  ASSERT_FALSE(prepare.done) << prepare.err;
  EXPECT_EQ(prepare.invocation.subcommand, Subcommand::Prepare);
  EXPECT_EQ(prepare.invocation.modelFile, "m.json");
  EXPECT_TRUE(prepare.invocation.verbosity.quiet);
  EXPECT_EQ(prepare.invocation.configuration, "");

  Parsed finalize = Parse({"finalize", "Shop.proj", "--debug"});
  ASSERT_FALSE(finalize.done) << finalize.err;
  EXPECT_EQ(finalize.invocation.subcommand, Subcommand::Finalize);
  EXPECT_TRUE(finalize.invocation.verbosity.debug);

  Parsed targets = Parse({"targets", "Shop.proj", "--configuration", "debug"});
  ASSERT_FALSE(targets.done) << targets.err;
  EXPECT_EQ(targets.invocation.subcommand, Subcommand::Targets);
  EXPECT_EQ(targets.invocation.configuration, "debug");

  Parsed check = Parse({"check", "Shop.proj", "-c", "release", "--model", "m.json"});
  ASSERT_FALSE(check.done) << check.err;
  EXPECT_EQ(check.invocation.subcommand, Subcommand::Check);
  EXPECT_EQ(check.invocation.modelFile, "m.json");

  Parsed strict = Parse({"publish", "Shop.proj", "--strict"});
  ASSERT_FALSE(strict.done) << strict.err;
  EXPECT_TRUE(strict.invocation.strict);
  EXPECT_FALSE(publish.invocation.strict);
  // 0 is the value of a run without -j. It cannot be asked for: "--jobs 0" is among the usage
  // errors below.
  EXPECT_EQ(publish.invocation.jobs, 0u) << "one per core unless told";
  EXPECT_EQ(Parse({"publish", "Shop.proj", "-j", "1"}).invocation.jobs, 1u);
  EXPECT_EQ(Parse({"publish", "Shop.proj", "--jobs", "12"}).invocation.jobs, 12u);

  Parsed transform = Parse({"transform", "web.config", "web.config.deploy", "-o", "out.config"});
  ASSERT_FALSE(transform.done) << transform.err;
  EXPECT_EQ(transform.invocation.subcommand, Subcommand::Transform);
  EXPECT_EQ(transform.invocation.configFile, "web.config");
  EXPECT_EQ(transform.invocation.transformFile, "web.config.deploy");
  EXPECT_EQ(transform.invocation.outFile, "out.config");
}

TEST(CommandLineTest, HelpAndVersionEndTheCommandWithSuccess) {
  Parsed help = Parse({"--help"});
  EXPECT_EQ(help.done, 0);
  EXPECT_NE(help.out.find("publish"), std::string::npos);
  EXPECT_NE(help.out.find("Exit codes: 0"), std::string::npos);

  Parsed publishHelp = Parse({"publish", "--help"});
  EXPECT_EQ(publishHelp.done, 0);
  EXPECT_NE(publishHelp.out.find("--dry-run"), std::string::npos);
  EXPECT_NE(publishHelp.out.find("named after the target"), std::string::npos)
      << "the defaults without a model file";

  Parsed version = Parse({"--version"});
  EXPECT_EQ(version.done, 0);
  // rfind with position 0 can match only at the very start, so this is a prefix check. The same
  // form is used in the tests below.
  EXPECT_EQ(version.out.rfind("deploycore ", 0), 0u) << version.out;
  // The count of templates, not the highest number: the numbers have gaps.
  int templates = 0;
  // Numbers 1 to 999 are tried, and one without a template yields an empty text. A template
  // numbered 1000 or higher would be missed here, so the bound must grow with the table.
  for (int number = 1; number < 1000; ++number) {
    if (!deploycore::GetMessageTemplate(number).empty()) ++templates;
  }
  EXPECT_NE(version.out.find(", " + std::to_string(templates) + " message templates)"),
            std::string::npos)
      << version.out;
}

TEST(CommandLineTest, EachSubcommandsHelpEndsWithExamplesOfIt) {
  for (const char* subcommand :
       {"publish", "prepare", "finalize", "targets", "check", "transform"}) {
    Parsed help = Parse({subcommand, "--help"});
    EXPECT_EQ(help.done, 0) << subcommand;
    const std::size_t examples = help.out.rfind("\nExamples:\n");
    ASSERT_NE(examples, std::string::npos) << help.out;
    // 11 is the length of "\nExamples:\n": two line feeds and nine characters. What remains starts
    // at the first example.
    std::istringstream lines(help.out.substr(examples + 11));
    int named = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      // The indent proves that the examples come last: a further section with an unindented
      // heading would fail here.
      EXPECT_EQ(line.rfind("  ", 0), 0u) << subcommand << ": not an example: " << line;
      // The spaces on both sides count only lines that use the subcommand as a word with something
      // after it, such as "deploycore publish Shop.proj".
      if (line.find(std::string(" ") + subcommand + " ") != std::string::npos) ++named;
    }
    EXPECT_GE(named, 2) << subcommand << ": " << help.out.substr(examples);
  }
}

TEST(CommandLineTest, UsageErrorsEndTheCommandWithCode2) {
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"publish"},
      {"publish", "a.proj", "b.proj"},
      {"publish", "a.proj", "--no-such-option"},
      {"prepare", "a.proj", "--dry-run"},
      {"publish", "a.proj", "-q", "-v"},
      {"transform", "web.config"},
      {"unpublish", "a.proj"},
      {"publish", "a.proj", "-c", "../x"},
      {"prepare", "a.proj", "-c", "a\\b"},
      {"targets", "a.proj", "--configuration", ".."},
      {"check"},
      {"check", "a.proj", "--strict"},
      {"check", "a.proj", "-c", "../x"},
      {"publish", "a.proj", "--jobs", "0"},
      {"publish", "a.proj", "-j", "many"},
      {"prepare", "a.proj", "-j", "2"},
      {"publish", "a.proj", "-j", "2", "--library", "x.so"},
  };
  for (const auto& arguments : cases) {
    Parsed parsed = Parse(arguments);
    // The first case has no arguments, so arguments[0] must not be read for it.
    EXPECT_EQ(parsed.done, kExitUsage) << (arguments.empty() ? "(none)" : arguments[0]);
    EXPECT_EQ(parsed.err.rfind("deploycore: error: ", 0), 0u) << parsed.err;
    EXPECT_EQ(parsed.out, "");
  }
}

TEST(CommandLineTest, AFolderGivenAsTheProjectFileIsAUsageErrorNamingItsDeployFiles) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("dc-cli-folder-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder / "sub.deploy");  // a folder, not a deploy file
  // The expected list below has Shop.Release.DEPLOY first, because 'S' sorts before 's' by
  // character code; ignoring case, shop.deploy would lead. The extension itself matches in either
  // case.
  for (const char* name : {"shop.deploy", "Shop.Release.DEPLOY", "shop.proj"}) {
    std::ofstream(folder / name) << "<Deploy/>";
  }
  const std::string path = folder.string();
  for (const char* subcommand : {"publish", "check", "targets", "prepare"}) {
    Parsed parsed = Parse({subcommand, path.c_str()});
    EXPECT_EQ(parsed.done, kExitUsage) << subcommand;
    EXPECT_NE(parsed.err.find(path + " is a folder: name the project file in it"),
              std::string::npos)
        << parsed.err;
    EXPECT_NE(parsed.err.find("(deploy files there: Shop.Release.DEPLOY, shop.deploy)"),
              std::string::npos)
        << parsed.err;
  }
  Parsed file = Parse({"publish", (folder / "shop.proj").string().c_str()});
  EXPECT_FALSE(file.done) << file.err;
  // An empty folder whose own name ends in .deploy is still a folder, and with nothing to list the
  // message leaves out the part in parentheses.
  Parsed empty = Parse({"publish", (folder / "sub.deploy").string().c_str()});
  EXPECT_EQ(empty.done, kExitUsage);
  EXPECT_EQ(empty.err.find("deploy files there"), std::string::npos) << empty.err;
  std::error_code error;
  // The error_code overload keeps a failed cleanup from throwing and failing the test.
  fs::remove_all(folder, error);
}

// Users name the folder they stand in or one beside them: the relative forms
// are folders as much as the absolute one, and a project file beside a
// folder of the same name is still a project file.
TEST(CommandLineTest, AFolderNamedRelativelyIsAUsageErrorToo) {
  namespace fs = std::filesystem;
  const fs::path top =
      fs::temp_directory_path() / ("dc-cli-relative-" + std::to_string(std::random_device{}()));
  fs::create_directories(top / "shop" / "web");
  std::ofstream(top / "shop" / "shop.deploy") << "<Deploy/>";
  std::ofstream(top / "shop" / "shop.proj") << "";
  // Kept to be restored before the folder is removed, since some systems refuse to delete the
  // current directory. The checks in between are EXPECTs, so a failed one still reaches the
  // restore.
  const fs::path was = fs::current_path();
  fs::current_path(top / "shop");
  struct Case {
    const char* given;
    bool folder;
  };
  // Paths are resolved from top/shop, so "../shop" and "web/.." both lead back to that folder.
  const Case cases[] = {
      {".", true},
      {"./", true},
      {"web", true},
      {"web/", true},
      {"./web", true},
      {"../shop", true},
      {"web/..", true},
      {"shop.proj", false},
      {"./shop.proj", false},
      {"../shop/shop.proj", false},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse({"publish", c.given});
    if (c.folder) {
      EXPECT_EQ(parsed.done, kExitUsage) << c.given << ": " << parsed.err;
      // The message repeats the path as typed, "web/.." for instance, not its resolved form.
      EXPECT_NE(parsed.err.find(std::string(c.given) + " is a folder: name the project file in it"),
                std::string::npos)
          << c.given << ": " << parsed.err;
    } else {
      EXPECT_FALSE(parsed.done) << c.given << ": " << parsed.err;
    }
  }
  Parsed here = Parse({"check", "."});
  EXPECT_NE(here.err.find("(deploy files there: shop.deploy)"), std::string::npos) << here.err;
  fs::current_path(was);
  std::error_code error;
  fs::remove_all(top, error);
}

}  // namespace
