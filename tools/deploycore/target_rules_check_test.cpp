// The rules of a deploy file as the core reads them, through the whole check.

#include "check/rules_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "check_test_project.h"
#include "deployer/c_interface.h"
#include "deployer/deployer_driver.h"
#include "deployer/registered_printer_test_support.h"
#include "host_bridges.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "run_record.h"

namespace {

using deploycore::cli::RunFindings;
using deploycore::cli::TargetFiles;
using deploycore::cli::testing::CheckProject;
using Lines = std::vector<std::string>;

// Runs the deploy file check on small projects written to disk and compares its formatted warnings
// with expected lines. A RulesCase holds a deploy file and the warnings it must give, and the
// table of them is used twice: once with the files walked, and once with what a real publication
// recorded, so both sources must lead to the same warnings. The other tests cover names that
// differ only in case, linked folders, the order of findings, incomplete findings, and that a
// check leaves the disk and the registered printer as they were.
struct RulesCase {
  const char* what;
  const char* deployFile;
  Lines warnings;
};

// Positions count from 1 and point at a name, not at the bracket before it: in `<Deploy/>` the
// element is at 1:2. For an attribute they point at its first letter: `<Target name="web"
// deploy="all-files" ` fills 38 columns, so the include after it is at 2:39. Changing the spacing
// inside a raw string therefore moves the expected numbers. Patterns are written with backslashes
// here and shown with slashes in the warnings.
const RulesCase kRulesCases[] = {
    {"every pattern finds something",
     R"(<Deploy><Platform name="p">
<Target name="web" deploy="all-files" include="docs\a.txt; docs ; web\*.html"
        exclude="web\?ndex.html" include-once="docs\b.txt"/>
</Platform></Deploy>)",
     {}},
    {"a pattern of each rule that finds nothing",
     R"(<Deploy><Platform name="p">
<Target name="web" deploy="all-files" include="docs\a.txt;docs\c.txt" EXCLUDE="web\*.md"
        include-once="none"/>
</Platform></Deploy>)",
     {"shop.deploy:2:39: warning[unmatched-pattern]: pattern \"docs/c.txt\" of include matches no "
      "file",
      "shop.deploy:2:71: warning[unmatched-pattern]: pattern \"web/*.md\" of exclude matches no "
      "file",
      "shop.deploy:3:9: warning[unmatched-pattern]: pattern \"none\" of include-once matches no "
      "file"}},
    {"nothing is collected from the .deploy folder",
     R"(<Deploy><Platform name="p"><Target name="web" deploy="all-files" include=".deploy\old.txt"/></Platform></Deploy>)",
     {"shop.deploy:1:66: warning[unmatched-pattern]: pattern \".deploy/old.txt\" of include "
      "matches no file"}},
    {"an attribute the library does not read has no patterns",
     R"(<Deploy><Platform name="p"><Target name="web" deploy="all-files" Include-Once="none"/></Platform></Deploy>)",
     {"shop.deploy:1:66: warning[unknown-attribute]: unknown attribute \"Include-Once\" of Target; "
      "did you mean "
      "\"include-once\"?"}},
    {"a platform without targets, one without a name, one that is no folder name",
     R"(<Deploy>
  <Platform name="empty"/>
  <Platform><Target name="web" deploy="all-files"/></Platform>
  <Platform name="a/b"><Target name="web" deploy="all-files"/></Platform>
</Deploy>)",
     {"shop.deploy:2:4: warning[platform-without-targets]: platform \"empty\" has no target; "
      "publishing it empties its "
      "destination folder",
      "shop.deploy:3:4: error[platform-without-name]: Platform has no attribute \"name\"; "
      "publishing stops",
      "shop.deploy:4:13: error[bad-platform-name]: the platform name \"a/b\" can not be used as a "
      "folder name; "
      "publishing stops"}},
    {"no platform",
     "<Deploy/>",
     {"shop.deploy:1:2: error[no-platform]: Deploy has no Platform; publishing stops"}},
    {"targets the library rejects, in its words",
     R"(<Deploy><Platform name="p">
  <Target deploy="all"/>
  <Target name="web" deploy="Everything"/>
  <Target name="web" deploy="all" ignore-assets="Maybe"/>
</Platform></Deploy>)",
     {"shop.deploy:2:4: error[rejected-target]: publishing stops: The target (none) can not be "
      "deployed. The "
      "required attribute \"name\" is missing in the deploy file.",
      "shop.deploy:3:4: error[rejected-target]: publishing stops: The attribute \"deploy\" can not "
      "have the "
      "value Everything. Expected values are \"all-files\", \"build-result\" or \"all\"",
      "shop.deploy:4:4: error[rejected-target]: publishing stops: The attribute \"ignore-assets\" "
      "can not "
      "have the value maybe. Expected values are \"yes\" or \"no\""}},
    {"a deploy rule that finds no file",
     R"(<Deploy><Platform name="p"><Target name="service" Deploy="Build-Result"/></Platform></Deploy>)",
     {"shop.deploy:1:51: error[deploy-rule-finds-nothing]: the deploy rule \"build-result\" of "
      "target \"service\" finds "
      "no file; publishing stops"}},
};

void WriteProject(const CheckProject& project, const RulesCase& c) {
  project.write("docs\\a.txt");
  project.write("docs\\b.txt");
  project.write("web\\index.html");
  // This file exists so that the pattern `.deploy\old.txt` can miss only because the folder is
  // left out of the collection, not because there is nothing to find.
  project.write(".deploy\\old.txt");
  project.write("shop.deploy", c.deployFile);
}

/// A publication of the project's default configuration by the linked core,
/// recorded as the command records it.
void Publish(const CheckProject& project, deploycore::cli::RunRecord& record) {
  // Kept in a named variable because the c_str() pointers passed below point into its strings and
  // must stay valid during the whole run.
  const deploycore::cli::ProjectLocation location = project.location();
  const deploycore::cli::ProjectModel model(location.projectFile.parent_path());
  const deploycore::cli::ProjectModelBridge bridge(model);
  // The record goes in by address and is filled during the run; the caller reads its findings
  // afterwards.
  deploycore::RunOnFileSystem(platform::NativeFileSystem(), location.projectDir.c_str(),
                              location.fileName.c_str(), bridge.get(),
                              location.configuration.c_str(), &record);
}

#if !defined(_WIN32)
/// Where letter case keeps names apart: names Windows can not tell apart, a
/// backslash in a name, and a pattern that names a file in other letters.
TEST(TargetRulesCheckTest, PredictsWhatOnlyLinuxTellsApart) {
  CheckProject project;
  project.write("web\\index.html");
  project.write("web\\Notes.md");
  project.write("web\\notes.md");
  project.write("App\\readme.txt");
  ASSERT_TRUE(project.folder().writeFile("web\\sub", ""));
  platform::FileSystem& disk = platform::NativeFileSystem();
  ASSERT_TRUE(disk.deleteFile(project.folder().pathOf("web\\sub")));
  // A name with a backslash, made through the native file system.
  ASSERT_TRUE(project.folder().makeFolder("web"));
  {
    // The project's own helpers take a backslash as a separator and would make a file b.txt in a
    // folder a, so the name goes straight to fopen.
    FILE* file =
        std::fopen((platform::ToNativePath(project.folder().path()) + "web/a\\b.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  project.write("shop.deploy", R"(<Deploy><Platform name="p">
  <Target name="web" deploy="all-files" exclude="app/README.txt"/>
</Platform></Deploy>)");
  const Lines found = project.warnings();
  // Only the start of a line is compared, which leaves the rest of the library's wording open.
  const auto has = [&](const std::string& start) {
    return std::any_of(found.begin(), found.end(),
                       [&](const std::string& line) { return line.starts_with(start); });
  };
  EXPECT_TRUE(has("shop.deploy:2:4: error[name-differs-in-case]: publishing fails: The file "))
      << ::testing::PrintToString(found);
  EXPECT_TRUE(has("shop.deploy:2:4: error[backslash-name]: publishing fails: The entry a/b.txt"))
      << ::testing::PrintToString(found);
  // Two leading spaces move the attribute to column 41. The pattern differs from App/readme.txt in
  // case alone, so it matches nothing here but still earns a suggestion.
  EXPECT_TRUE(
      has("shop.deploy:2:41: warning[unmatched-pattern]: pattern \"app/README.txt\" of "
          "exclude matches no file; did you mean \"App/readme.txt\"?"))
      << ::testing::PrintToString(found);
  // The three starts above belong to three different lines, so a count of 3 also proves that
  // nothing else was reported.
  EXPECT_EQ(found.size(), 3u) << ::testing::PrintToString(found);
}
#endif

TEST(TargetRulesCheckTest, ReportsWhatStopsTheRunOrFindsNothing) {
  for (const RulesCase& c : kRulesCases) {
    // A new project for each case, so that no deploy file or leftover of one case reaches the
    // next.
    CheckProject project;
    WriteProject(project, c);
    EXPECT_EQ(project.warnings(), c.warnings) << c.what;
  }
}

TEST(TargetRulesCheckTest, SaysEveryMissingListedFileInTheModelsOrder) {
  CheckProject project;
  project.write(
      "shop.deploy",
      R"(<Deploy><Platform name="p"><Target name="web" deploy="all-files"/></Platform></Deploy>)");
  // More names than one worker's share, every seventh missing; the last one
  // is the rule's own finding, never this one's.
  std::string list;
  Lines expected;
  // The names run from f699.txt down to f0.txt, so the listed order differs from a sorted one and
  // a check that sorted its findings would fail. A name is left unwritten at i = 3, 10 and so on
  // up to 696, which makes 100 missing files, the first of them f696.txt.
  for (int i = 0; i < 700; ++i) {
    const std::string name = "f" + std::to_string(699 - i) + ".txt";
    if (i % 7 == 3) {
      expected.push_back(name);
    } else {
      ASSERT_TRUE(project.write("web\\" + name));
    }
    list += (i == 0 ? "\"" : ", \"") + name + "\"";
  }
  // Never written and not added to `expected`: it must not turn up under the code that the loop
  // below filters for.
  list += ", \"last-missing.txt\"";
  const deploycore::cli::ProjectLocation location = project.location();
  deploycore::cli::ProjectModel model(location.projectFile.parent_path());
  std::string error;
  ASSERT_TRUE(model.parse(R"({"targets": {"web": {"sourceFiles": [)" + list + "]}}}", error))
      << error;
  Lines missing;
  for (const deploycore::cli::CheckWarning& warning :
       CheckDeployFile(location, model, TargetFiles::Walked(), {}).warnings) {
    // Other findings about the same target are passed over; this test is about one code and its
    // order.
    if (warning.code != "missing-listed-file") continue;
    const std::string line = deploycore::cli::FormatWarning(warning);
    const std::size_t name = line.find("web");
    ASSERT_NE(name, std::string::npos) << line;
    // Cuts the file name out of the path: in "web/f696.txt " the name starts 4 characters after
    // "web" begins and ends before the space, which leaves "f696.txt".
    missing.push_back(line.substr(name + 4, line.find(' ', name) - name - 4));
  }
  // Compares as sequences, so a right set of names in the wrong order fails too.
  EXPECT_EQ(missing, expected);
}

TEST(TargetRulesCheckTest, WhatARunFoundGivesTheWarningsOfTheWalk) {
  std::size_t covered = 0;
  for (const RulesCase& c : kRulesCases) {
    CheckProject project;
    WriteProject(project, c);
    deploycore::cli::RunRecord record;
    // The publication comes before the check, so the check sees the project as a run leaves it,
    // with whatever was published in place.
    Publish(project, record);
    ASSERT_NE(record.findings(), nullptr) << c.what;
    // Counts the runs that recorded something. A run that stopped early may have nothing to hand
    // over, and its comparison then says little about recorded findings.
    if (!record.findings()->empty()) ++covered;
    EXPECT_EQ(project.warnings("", TargetFiles::FoundBy(*record.findings())), c.warnings) << c.what;
  }
  // These are the first four rows of the table; the other four hold an error that stops
  // publishing. Without this count the test could pass with every record empty. A new row that
  // publishes to the end raises the number.
  EXPECT_EQ(covered, 4u);  // the runs that planned every target
}

#if !defined(_WIN32)
TEST(TargetRulesCheckTest, APatternIsJudgedAsTheTargetsOwnCollectionJudgesIt) {
  CheckProject project;
  project.write("web\\index.html");
  project.write("store\\old.txt");
  // The publish folder leads into the project: nothing below it is collected,
  // by whatever name it is reached.
  ASSERT_EQ(::symlink("store", platform::ToNativePath(project.folder().pathOf(".deploy")).c_str()),
            0);
  // Of the two folders in the pattern list only store is reached through the .deploy link, so web
  // must still match and give no warning.
  project.write("shop.deploy", R"(<Deploy><Platform name="p">
<Target name="web" deploy="all" include="store;web"/></Platform></Deploy>)");
  const Lines walked = project.warnings();
  EXPECT_EQ(walked, (Lines{"shop.deploy:2:33: warning[unmatched-pattern]: pattern \"store\" of "
                           "include matches no file"}));
  deploycore::cli::RunRecord record;
  Publish(project, record);
  ASSERT_NE(record.findings(), nullptr);
  // The run collected its files by itself, and its findings must lead to the same single warning
  // as the walk.
  EXPECT_EQ(project.warnings("", TargetFiles::FoundBy(*record.findings())), walked);
}
#endif

TEST(TargetRulesCheckTest, TakesWhatARunFoundOnlyWhenItCoversEveryTarget) {
  CheckProject project;
  project.write("docs\\a.txt");
  project.write("web\\web.config");
  project.write("web\\web.config.staging.deploy");
  project.write("shop.deploy", R"(<Deploy>
<Platform name="p"><Target name="web" deploy="all" include="docs\a.txt"/></Platform>
<Platform name="q"><Target name="docs" deploy="all" exclude="none"/></Platform>
</Deploy>)");
  const std::string config = project.folder().path() + "web\\web.config";
  // One entry for each target in the deploy file's order: web with an unmatched pattern and a
  // configuration file, docs with nothing. It contradicts the disk on purpose, since docs\a.txt
  // exists and "none" matches no file. The expected lines repeat the claim about docs/a.txt and
  // stay silent about "none", which shows that the findings were used and not a walk.
  const RunFindings found = {{{{"include", "docs\\a.txt"}}, {config}}, {}};
  EXPECT_EQ(project.warnings("", TargetFiles::FoundBy(found)),
            (Lines{"shop.deploy:2:52: warning[unmatched-pattern]: pattern \"docs/a.txt\" of "
                   "include matches no file",
                   "web/web.config.staging.deploy: warning[unused-transform]: transform file "
                   "\"web.config.staging.deploy\" is used by no configuration: there is no deploy "
                   "file shop.staging.deploy"}));
  // One target short: the files are walked.
  const Lines walked = {
      "shop.deploy:3:53: warning[unmatched-pattern]: pattern \"none\" of exclude matches no file",
      "web/web.config.staging.deploy: warning[unused-transform]: transform file "
      "\"web.config.staging.deploy\" is "
      "used by no configuration: there is no deploy file shop.staging.deploy"};
  // One entry for two targets does not cover the deploy file, so the entry is dropped as a whole:
  // its claim about docs/a.txt is gone and the walk reports "none" instead.
  EXPECT_EQ(project.warnings("", TargetFiles::FoundBy({found.front()})), walked);
  EXPECT_EQ(project.warnings(), walked);
  // Before a run: only what the deploy file's text tells.
  EXPECT_TRUE(project.warnings("", TargetFiles::Nowhere()).empty());
}

TEST(TargetRulesCheckTest, ChangesNothingOnDisk) {
  CheckProject project;
  project.write("web\\index.html");
  // The platform q has no target, a case in which publishing would empty the destination folder; a
  // check must not do that.
  project.write("shop.release.deploy",
                R"(<Deploy><Platform name="p"><Target name="web" deploy="all-files"/></Platform>
                   <Platform name="q"/></Deploy>)");
  const std::vector<std::string> before = project.folder().listTree();
  // Makes sure the check got as far as reading the deploy file; an unchanged tree would prove
  // nothing if it had stopped before.
  EXPECT_TRUE(project.check("release").readable);
  EXPECT_EQ(project.folder().listTree(), before);
}

TEST(TargetRulesCheckTest, TheLibraryPrintsNothingToTheHostDuringTheCheck) {
  CheckProject project;
  project.write(
      "shop.deploy",
      R"(<Deploy><Platform name="p"><Target name="web" deploy="x"/></Platform></Deploy>)");
  // Has to be registered before the check runs, so that anything the library prints would be
  // caught in its lines.
  const deploycore::testing_support::RegisteredPrinter printer;
  DEPLOYER()->setPrinter(nullptr);  // as a run does: the library prints to `printer`
  // The one warning is the rejected deploy value "x". It proves that the library met an error
  // during the check, so the empty printer below is not just the result of nothing having
  // happened.
  EXPECT_EQ(project.check().warnings.size(), 1u);
  // Asks which printer is set without replacing it: a check that swaps the printer for its own use
  // has to put the host's back.
  EXPECT_EQ(SETDEPLOYERPRINTER(DEPLOYER_PRINTER_UNCHANGED), printer.get());  // still registered
  EXPECT_TRUE(printer.lines().empty());
}

}  // namespace
