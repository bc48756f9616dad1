/*
 * Checks how a target's XML attributes are validated and turned into rules, without collecting
 * files. Each test builds a destination from an XML text and usually calls setup(), then looks at
 * the result, the printed lines, the values the target holds, or the base folder questions the
 * host model recorded in askedBaseDir. The rejection texts are written out in full here, so a
 * changed wording fails these tests. That record grows with every setup in a test, so it has to be
 * cleared before a second destination is checked.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "destination/pipeline_test_support.h"
#include "platform/xml/xml_node.h"
#include "target/target_rules.h"

namespace deploycore {
namespace {

using testing_support::Line;
using testing_support::PipelineTest;
using testing_support::PrintedLine;
using Access = DeployTargetTestAccess;

class TargetSetupTest : public PipelineTest {};

// The attributes are checked in the order name, deploy, ignore-assets, and the first bad one ends
// the check. With deploy="Everything" and ignore-assets="maybe", only the line about deploy is
// printed.
TEST_F(TargetSetupTest, ReportsOnlyTheFirstRejectedAttribute) {
  struct Case {
    std::string attributes;
    bool accepted;
    std::vector<PrintedLine> lines;
  };
  const std::string missingName =
      "The target (none) can not be deployed. The required attribute \"name\" is missing in the "
      "deploy file.";
  // An absent attribute is shown as (none), while an empty or blank name is shown as it was
  // written and still counts as missing. A bad deploy value keeps its case in the message, but
  // "Maybe" is reported as maybe. Attribute names and valid values are accepted in any case.
  const std::vector<Case> cases = {
      {R"(deploy="all")", false, {Line("out", missingName)}},
      {R"(name="" deploy="Everything")",
       false,
       {Line("out",
             "The target  can not be deployed. The required attribute \"name\" is "
             "missing in the deploy file.")}},
      {R"(name="  " deploy="all")",
       false,
       {Line("out",
             "The target    can not be deployed. The required attribute \"name\" is "
             "missing in the deploy file.")}},
      {R"(name="app" deploy="Everything" ignore-assets="maybe")",
       false,
       {Line("out",
             "The attribute \"deploy\" can not have the value Everything. Expected values "
             "are \"all-files\", \"build-result\" or \"all\"")}},
      {R"(name="app")",
       false,
       {Line("out",
             "The attribute \"deploy\" can not have the value (none). Expected values are "
             "\"all-files\", \"build-result\" or \"all\"")}},
      {R"(name="app" deploy="all" ignore-assets="Maybe")",
       false,
       {Line("out",
             "The attribute \"ignore-assets\" can not have the value maybe. Expected "
             "values are \"yes\" or \"no\"")}},
      {R"(NAME="app" DEPLOY="Build-Result" IGNORE-ASSETS="maybe")", true, {}},
      {R"(name="app" deploy="ALL" ignore-assets="YES" include="")", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    printer.clear();
    makeDestination("<Target " + c.attributes + "/>");
    EXPECT_EQ(destination->setup(), c.accepted);
    EXPECT_EQ(printer.lines(), c.lines);
    // What the check says of the element without a run: the same line.
    const platform::XmlParseResult parsed =
        platform::XmlSimpleParser("<Target " + c.attributes + "/>");
    // Must hold before the document is used below, since a failed parse may leave nothing to read
    // from.
    ASSERT_TRUE(parsed) << parsed.error;
    const std::optional<std::string> rejection =
        TargetRejection(*parsed.document->getChilds().front());
    std::vector<PrintedLine> told;
    // TargetRejection() gives the bare sentence; the printed form ends with a line break, which is
    // added here so that the two can be compared.
    if (rejection) told.emplace_back("out", *rejection + "\r\n");
    EXPECT_EQ(told, c.lines);
  }
}

TEST_F(TargetSetupTest, TurnsTheAttributesIntoRules) {
  model.baseDirs["App"] = folder.path() + "app\\";
  // List values are split at `;`, trimmed, and blank parts are dropped: "a.txt; ;bin\*.dll;" gives
  // two patterns. Duplicates stay, so x.log is held twice. The deploy value is stored in lower
  // case, the name as written.
  makeDestination(R"(<Target name="App" deploy="ALL" ignore-assets="YES"
      include="a.txt; ;bin\*.dll;" exclude=" x.log ;x.log" include-once="settings.ini"/>)");
  ASSERT_TRUE(destination->setup());
  const DeployTarget& t = target();
  EXPECT_EQ(Access::targetName(t), "App");
  EXPECT_EQ(Access::defaultDeployment(t), "all");
  EXPECT_EQ(Access::ignoreAssets(t), true);
  EXPECT_EQ(Access::include(t), (std::vector<std::string>{"a.txt", "bin\\*.dll"}));
  EXPECT_EQ(Access::exclude(t), (std::vector<std::string>{"x.log", "x.log"}));
  EXPECT_EQ(Access::includeOnce(t), (std::vector<std::string>{"settings.ini"}));
  EXPECT_EQ(Access::targetDirectory(t), folder.path() + "app\\");
}

// Without the attributes, assets are not ignored and the three pattern lists are empty.
TEST_F(TargetSetupTest, AbsentOptionalAttributesAreAccepted) {
  makeDestination(R"(<Target name="app" deploy="all-files"/>)");
  ASSERT_TRUE(destination->setup());
  EXPECT_EQ(Access::ignoreAssets(target()), false);
  EXPECT_TRUE(Access::include(target()).empty());
  EXPECT_TRUE(Access::exclude(target()).empty());
  EXPECT_TRUE(Access::includeOnce(target()).empty());
}

// The host is asked even when the target is rejected, with no value if the name is absent. A host
// that answers this question must therefore cope with a missing name.
TEST_F(TargetSetupTest, AsksForTheBaseFolderAlsoAfterAFailure) {
  makeDestination(R"(<Target deploy="all"/>)");
  EXPECT_FALSE(destination->setup());
  EXPECT_EQ(model.askedBaseDir, (std::vector<std::optional<std::string>>{std::nullopt}));

  // Removes the question of the first destination, so that the next comparison sees the second one
  // alone.
  model.askedBaseDir.clear();
  makeDestination(R"(<Target name="app" deploy="some"/>)");
  EXPECT_FALSE(destination->setup());
  EXPECT_EQ(model.askedBaseDir, (std::vector<std::optional<std::string>>{"app"}));
}

TEST_F(TargetSetupTest, StopsAtTheFirstTargetThatFails) {
  makeDestination(R"(<Target name="one" deploy="all"/><Target name="two" deploy="x"/>
                     <Target name="three" deploy="all"/>)");
  EXPECT_FALSE(destination->setup());
  // "two" is in the record although it fails, because the question is put for a rejected target as
  // well. "three" is not reached.
  EXPECT_EQ(model.askedBaseDir, (std::vector<std::optional<std::string>>{"one", "two"}));
}

// A blank configuration counts as none and adds no step to the extension. The extension is already
// in place before setup(), which is not called here.
TEST_F(TargetSetupTest, NamesTransformFilesAfterTheConfiguration) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ".config.deploy"},
      {" ", ".config.deploy"},
      {"debug", ".config.debug.deploy"},
  };
  for (const auto& [configuration, extension] : cases) {
    makeDestination(R"(<Target name="app" deploy="all"/>)", configuration);
    EXPECT_EQ(Access::configDeployExtension(target()), extension) << '"' << configuration << '"';
  }
}

}  // namespace
}  // namespace deploycore
