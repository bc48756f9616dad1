/*
 * Deploys small projects through all phases and checks which .config files are merged with their
 * transform file, which are copied as they are and which are left alone. Each test writes its
 * sources, sets write times where the copy decision hangs on them, calls deploy() and then looks
 * at the destination's content and the printed lines. Times are set after the file is written,
 * since writing it again would renew them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "messages/message_table.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "target/pipeline_test_support.h"

namespace deploycore {
namespace {

using namespace std::chrono_literals;
using platform::testing::FaultInjectingFileSystem;
using platform::testing::FileOperation;
using testing_support::Line;
using testing_support::PipelineTest;
using testing_support::PrintedLine;

// Mode is Test here and something else in every transform file, so the value found in the
// destination tells whether a merge took place.
constexpr std::string_view kConfig =
    R"(<configuration><appSettings><add key="Mode" value="Test"/></appSettings></configuration>)";

// The document has the same shape as kConfig and differs in the value of Mode, which a merge is
// expected to carry over.
std::string TransformTo(std::string_view mode) {
  return R"(<configuration><appSettings><add key="Mode" value=")" + std::string(mode) +
         R"("/></appSettings></configuration>)";
}

/// The value of the Mode setting in a configuration document text; "" when
/// the text does not parse or has none.
std::string ModeOf(const std::optional<std::string>& text) {
  if (!text) return "";
  // Parsed without the merge's node class, so the written file is read as plain XML.
  platform::XmlParseResult parsed = platform::XmlSimpleParser(*text);
  if (!parsed) return "";
  // The first add element decides, whatever its key. A merge that appended a second one instead of
  // changing the first would still read as Test and fail the check.
  for (auto* configuration : parsed.document->findChildren("configuration")) {
    for (auto* settings : configuration->findChildren("appSettings")) {
      for (auto* add : settings->findChildren("add"))
        return add->getAttribute("value").value_or("");
    }
  }
  return "";
}

// Gives the tests one target named app, whose files are exactly the build results a test lists,
// and a way to read back what was published.
class ConfigTransformDriverTest : public PipelineTest {
 protected:
  /// Deploys the build results `names` of one target.
  void deploy(const std::vector<std::string>& names, const std::string& configuration = "") {
    // The key must be the name of the Target element below, or the target would find no build
    // results. A second deploy() in the same test replaces the list.
    model.buildResults["app"] = names;
    makeDestination(R"(<Target name="app" deploy="build-result" ignore-assets="yes"/>)",
                    configuration);
    // Drops the lines of an earlier deploy(), so that the checks see this run's output alone.
    printer.clear();
    // A fatal assertion needs a function that returns void, and on failure it leaves deploy() but
    // not the test that called it.
    ASSERT_TRUE(runAllPhases());
  }
  // The label is the configuration's name, and "default" stands for a run without one. The result
  // is absent when the file was not published.
  std::optional<std::string> deployed(std::string_view name, std::string_view label = "default") {
    return folder.readFile(inDestination(name, label));
  }
};

// Covers four cases in one run: a plain pair, an extension in capitals, a configuration without a
// transform file, and a .deploy file that is itself a build result and so is copied unmerged.
TEST_F(ConfigTransformDriverTest, WritesTheMergedDocumentInPlaceOfACopy) {
  ASSERT_TRUE(writeProjectFile("web.config", kConfig));
  ASSERT_TRUE(writeProjectFile("web.config.deploy", TransformTo("Live")));
  ASSERT_TRUE(writeProjectFile("App.CONFIG", kConfig));
  ASSERT_TRUE(writeProjectFile("App.config.deploy", TransformTo("App")));
  ASSERT_TRUE(writeProjectFile("plain.config", kConfig));
  ASSERT_TRUE(writeProjectFile("settings.config.deploy", TransformTo("Raw")));
  deploy({"web.config", "App.CONFIG", "plain.config", "settings.config.deploy"});

  EXPECT_EQ(ModeOf(deployed("web.config")), "Live");
  EXPECT_EQ(ModeOf(deployed("App.CONFIG")), "App");
  EXPECT_EQ(deployed("plain.config"), std::string(kConfig));
  EXPECT_EQ(deployed("settings.config.deploy"), TransformTo("Raw"));
  // The lines come in the order of the white list, because transformConfFiles() walks its
  // positions in that order.
  EXPECT_EQ(printer.containing("Transform "),
            (std::vector<PrintedLine>{
                Line("verbose", CreateMessage(kMessageTransform, projectPath("web.config"),
                                              projectPath("web.config.deploy"))),
                Line("verbose", CreateMessage(kMessageTransform, projectPath("App.CONFIG"),
                                              projectPath("App.config.deploy"))),
            }));
  // A merged file still gets the usual copy line, with the configuration file named as its source.
  EXPECT_EQ(printer.containing("Copy " + destinationPath("web.config")),
            (std::vector<PrintedLine>{Line(
                "verbose",
                CreateMessage(kMessageCopy, destinationPath("web.config"), ".\\web.config"))}));
  EXPECT_TRUE(printer.at("out").empty());
}

// With the configuration "release" the transform file must be web.config.release.deploy. There is
// no fall back to the plain .deploy file, so other.config is published byte for byte.
TEST_F(ConfigTransformDriverTest, AConfigurationUsesOnlyItsOwnTransformFile) {
  ASSERT_TRUE(writeProjectFile("web.config", kConfig));
  ASSERT_TRUE(writeProjectFile("web.config.deploy", TransformTo("Plain")));
  ASSERT_TRUE(writeProjectFile("web.config.release.deploy", TransformTo("Release")));
  ASSERT_TRUE(writeProjectFile("other.config", kConfig));
  ASSERT_TRUE(writeProjectFile("other.config.deploy", TransformTo("Plain")));
  deploy({"web.config", "other.config"}, "release");
  EXPECT_EQ(ModeOf(deployed("web.config", "release")), "Release");
  EXPECT_EQ(deployed("other.config", "release"), std::string(kConfig));
}

TEST_F(ConfigTransformDriverTest, AnUpToDateConfigurationIsNotTransformed) {
  ASSERT_TRUE(writeProjectFile("web.config", kConfig));
  ASSERT_TRUE(writeProjectFile("web.config.deploy", TransformTo("Live")));
  ASSERT_TRUE(folder.writeFile(inDestination("web.config"), "deployed before"));
  ASSERT_TRUE(folder.setWriteTime(inProject("web.config"), -3h));
  ASSERT_TRUE(folder.setWriteTime(inProject("web.config.deploy"), -2h));
  // A merged copy has the time of its newer input.
  ASSERT_TRUE(folder.copyWriteTime(inProject("web.config.deploy"), inDestination("web.config")));
  deploy({"web.config"});
  // The old text matches neither input, so finding it unchanged proves that the file was neither
  // merged nor copied.
  EXPECT_EQ(deployed("web.config"), "deployed before");
  // The search text has to match the message's own spelling letter for letter.
  EXPECT_EQ(printer.containing("transofrmation"),
            (std::vector<PrintedLine>{Line(
                "debug", CreateMessage(kMessageNoTransformation, projectPath("web.config")))}));
  EXPECT_TRUE(printer.containing("Transform ").empty());
}

/// The merged document is written with the time of its newer input, so the
/// next run finds it up to date; an input set back to an earlier time (a
/// transform file restored from a backup) is merged again.
TEST_F(ConfigTransformDriverTest, TheMergedCopyHasTheTimeOfItsNewerInput) {
  ASSERT_TRUE(writeProjectFile("web.config", kConfig));
  ASSERT_TRUE(writeProjectFile("web.config.deploy", TransformTo("Live")));
  ASSERT_TRUE(folder.setWriteTime(inProject("web.config"), -3h));
  ASSERT_TRUE(folder.setWriteTime(inProject("web.config.deploy"), -2h));
  deploy({"web.config"});
  ASSERT_EQ(ModeOf(deployed("web.config")), "Live");
  platform::FileSystem& disk = platform::NativeFileSystem();
  // Zero means that both files have the same write time.
  EXPECT_EQ(disk.compareWriteTimes(folder.pathOf(inDestination("web.config")),
                                   folder.pathOf(inProject("web.config.deploy"))),
            0);

  deploy({"web.config"});
  EXPECT_TRUE(printer.containing("Transform ").empty()) << "the second run merges nothing";
  EXPECT_EQ(printer.containing("Copy ").size(), 0u);

  ASSERT_TRUE(writeProjectFile("web.config.deploy", TransformTo("Restored")));
  // At -5h the transform file is older than both the configuration at -3h and the copy at -2h. The
  // newer input is now the configuration, and its -3h differs from the copy's -2h, so the file is
  // merged again. A test for "newer than the copy" would miss this.
  ASSERT_TRUE(folder.setWriteTime(inProject("web.config.deploy"), -5h));
  deploy({"web.config"});
  EXPECT_EQ(ModeOf(deployed("web.config")), "Restored");
  EXPECT_EQ(disk.compareWriteTimes(folder.pathOf(inDestination("web.config")),
                                   folder.pathOf(inProject("web.config"))),
            0)
      << "now the configuration file is the newer input";
}

// The configuration at -2h is older than the copy at -1h, so just the transform file, which keeps
// the time of its writing, can call for a new merge.
TEST_F(ConfigTransformDriverTest, AnEditedTransformFileAloneLeadsToANewTransformation) {
  ASSERT_TRUE(writeProjectFile("web.config", kConfig));
  ASSERT_TRUE(writeProjectFile("web.config.deploy", TransformTo("Edited")));
  ASSERT_TRUE(folder.writeFile(inDestination("web.config"), "deployed before"));
  ASSERT_TRUE(folder.setWriteTime(inProject("web.config"), -2h));
  ASSERT_TRUE(folder.setWriteTime(inDestination("web.config"), -1h));
  deploy({"web.config"});
  EXPECT_EQ(ModeOf(deployed("web.config")), "Edited");
}

/// A configuration file whose merge cannot be made is not deployed in this
/// run: its old copy stays (the cleanup keeps it, the copy does not touch it),
/// and the other files are deployed as usual.
TEST_F(ConfigTransformDriverTest, ABrokenTransformKeepsTheDeployedCopy) {
  // The appSettings element is never closed, so reading the transform file fails while the
  // configuration itself can be read.
  const std::string broken = R"(<configuration><appSettings></configuration>)";
  ASSERT_TRUE(writeProjectFile("web.config", kConfig));
  ASSERT_TRUE(writeProjectFile("web.config.deploy", broken));
  ASSERT_TRUE(writeProjectFile("app.dll", "MZ"));
  ASSERT_TRUE(folder.writeFile(inDestination("web.config"), "deployed before"));
  // Makes the copy older than both inputs, so that a merge is due and its failure is met. An
  // up-to-date copy would be passed over before the transform file is read.
  ASSERT_TRUE(folder.setWriteTime(inDestination("web.config"), -1h));
  deploy({"web.config", "app.dll"});

  EXPECT_EQ(deployed("web.config"), "deployed before");
  EXPECT_EQ(deployed("app.dll"), "MZ");
  // Taken from the parser itself, so the test does not depend on the wording of its errors.
  const std::string description = platform::XmlSimpleParser(broken).error;
  ASSERT_FALSE(description.empty());
  EXPECT_EQ(printer.at("out"),
            (std::vector<std::string>{
                Line("out", CreateMessage(kMessageConfigFileUnreadable, projectPath("web.config"),
                                          projectPath("web.config.deploy"), description))
                    .second}));
  EXPECT_TRUE(printer.containing("from .\\web.config").empty());
  // A file held back must also be kept from the cleanup, or the failed merge would cost the
  // destination its working copy.
  EXPECT_TRUE(printer.containing("Delete").empty());
}

TEST_F(ConfigTransformDriverTest, AnUnreadableConfigurationIsReportedWithTheSystemText) {
  ASSERT_TRUE(writeProjectFile("web.config", kConfig));
  ASSERT_TRUE(writeProjectFile("web.config.deploy", TransformTo("Live")));
  ASSERT_TRUE(writeProjectFile("other.config", kConfig));
  ASSERT_TRUE(writeProjectFile("other.config.deploy", TransformTo("Other")));
  FaultInjectingFileSystem faults(platform::NativeFileSystem());
  // Only web.config is made unreadable; other.config goes through the same run and shows that one
  // failure does not stop the rest.
  faults.failOn(FileOperation::ReadFile, projectPath("web.config"), 5);
  {
    const auto use = fileSystem.use(faults);
    deploy({"web.config", "other.config"});
  }
  // Nothing was deployed before, so holding the file back leaves the destination without it rather
  // than with an unmerged copy.
  EXPECT_FALSE(deployed("web.config"));
  EXPECT_EQ(ModeOf(deployed("other.config")), "Other");
  // The path appears twice because the file that failed is the configuration itself. It is read
  // first, and its transform file is not tried after that.
  EXPECT_EQ(printer.at("out"),
            (std::vector<std::string>{
                Line("out", CreateMessage(kMessageConfigFileUnreadable, projectPath("web.config"),
                                          projectPath("web.config"), faults.errorText(5)))
                    .second}));
}

}  // namespace
}  // namespace deploycore
