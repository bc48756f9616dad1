/*
 * Tests the rows read from small deploy files and the table made of them. The reading tests go
 * through RowsOf, which parses a text and hands it to ReadTargetRows with a model that has loaded
 * nothing; the table test builds its rows by hand. Expected texts are written out in full, so a
 * changed wording or column width shows up here.
 */
#include "targets_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/xml/xml_node.h"

namespace {

namespace fs = std::filesystem;
using deploycore::cli::FormatTargetTable;
using deploycore::cli::ProjectModel;
using deploycore::cli::ReadTargetRows;
using deploycore::cli::TargetRow;

// A parse error and a structure problem both come back as an absent result with the text in
// `error`, which the assertions print.
std::optional<std::vector<TargetRow>> RowsOf(const std::string& xml, std::string& error) {
  const platform::XmlParseResult parsed = platform::XmlSimpleParser(xml);
  if (!parsed) {
    error = parsed.error;
    return std::nullopt;
  }
  // The folder is not created; it only gives the base folders something to be relative to.
  const ProjectModel model(fs::temp_directory_path() / "shop");
  return ReadTargetRows(*parsed.document, "shop.deploy", model, error);
}

// Mixed letter case in elements, attributes and values must make no difference, except that
// ignore-assets and include-once are written here exactly as they are looked up.
TEST(TargetsTableTest, ReadsTheRulesAsTheLibraryReadsThem) {
  std::string error;
  const auto rows = RowsOf(R"(<deploy>
      <PLATFORM Name="web">
        <Target NAME="site" Deploy="ALL-FILES" Include="a.txt; ;bin\*.dll;" ignore-assets="Yes"
                include-once="data\seed.db" Exclude="notes.md"/>
      </PLATFORM>
      <Platform name="empty"/>
    </deploy>)",
                           error);
  ASSERT_TRUE(rows) << error;
  ASSERT_EQ(rows->size(), 2u);
  const TargetRow& site = (*rows)[0];
  EXPECT_EQ(site.platform, "web");
  EXPECT_EQ(site.target, "site");
  EXPECT_EQ(site.deploy, "all-files");
  // The blank piece and the semicolon at the end are gone.
  EXPECT_EQ(site.include, "a.txt;bin\\*.dll");
  EXPECT_EQ(site.exclude, "notes.md");
  EXPECT_EQ(site.includeOnce, "data\\seed.db");
  EXPECT_EQ(site.assets, "ignored");
  // The separator at the end depends on the platform, hence make_preferred.
  EXPECT_EQ(site.baseFolder, fs::path("site/").make_preferred().string());
  EXPECT_EQ(site.note, "");
  EXPECT_EQ((*rows)[1].target, "(no targets)");
  EXPECT_EQ((*rows)[1].note, "its destination folder is emptied");
}

// The first targets have several mistakes at once, to pin down the order: name, then deploy, then
// ignore-assets.
TEST(TargetsTableTest, NotesWhatTheLibraryWouldRejectFirst) {
  std::string error;
  const auto rows = RowsOf(R"(<Deploy><Platform name="p">
      <Target name=" " deploy="Everything"/>
      <Target name="a" deploy="Everything" ignore-assets="Maybe"/>
      <Target name="b" deploy="all" ignore-assets="Maybe"/>
      <Target name="c"/>
    </Platform><Platform><Target name="d" deploy="all"/></Platform></Deploy>)",
                           error);
  ASSERT_TRUE(rows) << error;
  ASSERT_EQ(rows->size(), 5u);
  // A name of one blank counts as missing, and hides the wrong deploy value of the same target.
  EXPECT_EQ((*rows)[0].note, "rejected: the required attribute \"name\" is missing");
  EXPECT_EQ(
      (*rows)[1].note,
      "rejected: deploy \"Everything\" (expected \"all-files\", \"build-result\" or \"all\")");
  EXPECT_EQ((*rows)[2].note, "rejected: ignore-assets \"maybe\" (expected \"yes\" or \"no\")");
  EXPECT_EQ((*rows)[3].note,
            "rejected: deploy (none) (expected \"all-files\", \"build-result\" or \"all\")");
  EXPECT_EQ((*rows)[4].platform, "(none)");
  // Target d has no fault of its own; the note comes from its platform.
  EXPECT_EQ((*rows)[4].note, "rejected: the platform has no name");
}

TEST(TargetsTableTest, AStructureProblemIsTheLineTheLibraryPrints) {
  std::string error;
  EXPECT_FALSE(RowsOf("<Publish/>", error));
  EXPECT_EQ(error, "Xml node deploy not found in shop.deploy");
  // A Target directly under Deploy does not make up for the missing Platform.
  EXPECT_FALSE(RowsOf("<Deploy><Target name='x'/></Deploy>", error));
  EXPECT_EQ(error, "Xml node platform not found in shop.deploy");
}

TEST(TargetsTableTest, LinesUpTheColumnsAndShowsNotesOnlyWhenThereAreAny) {
  TargetRow web{"web", "site", "all", "-", "-", "-", "collected", "site/", ""};
  TargetRow api{"backend", "api", "build-result", "a.txt", "-", "-", "ignored", "api/", ""};
  EXPECT_EQ(
      FormatTargetTable({web, api}),
      "PLATFORM  TARGET  DEPLOY        INCLUDE  EXCLUDE  INCLUDE-ONCE  ASSETS     BASE FOLDER\n"
      "web       site    all           -        -        -             collected  site/\n"
      "backend   api     build-result  a.txt    -        -             ignored    api/\n");
  // With api alone the widths shrink to its own cells and the heading: ASSETS is now 7 wide for
  // "ignored", not 9 for "collected".
  api.note = "rejected: x";
  EXPECT_EQ(FormatTargetTable({api}),
            "PLATFORM  TARGET  DEPLOY        INCLUDE  EXCLUDE  INCLUDE-ONCE  ASSETS   BASE FOLDER  "
            "NOTE\n"
            "backend   api     build-result  a.txt    -        -             ignored  api/         "
            "rejected: x\n");
}

}  // namespace
