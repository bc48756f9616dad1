#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "destination/pipeline_test_support.h"
#include "messages/message_table.h"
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

constexpr std::string_view kConfig =
    R"(<configuration><appSettings><add key="Mode" value="Test"/></appSettings></configuration>)";

std::string TransformTo(std::string_view mode) {
  return R"(<configuration><appSettings><add key="Mode" value=")" + std::string(mode) +
         R"("/></appSettings></configuration>)";
}

/// The value of the Mode setting in a configuration document text; "" when
/// the text does not parse or has none.
std::string ModeOf(const std::optional<std::string>& text) {
  if (!text) return "";
  platform::XmlParseResult parsed = platform::XmlSimpleParser(*text);
  if (!parsed) return "";
  for (auto* configuration : parsed.document->findChildren("configuration")) {
    for (auto* settings : configuration->findChildren("appSettings")) {
      for (auto* add : settings->findChildren("add"))
        return add->getAttribute("value").value_or("");
    }
  }
  return "";
}

class ConfigTransformDriverTest : public PipelineTest {
 protected:
  /// Deploys the build results `names` of one target.
  void deploy(const std::vector<std::string>& names, const std::string& configuration = "") {
    model.buildResults["app"] = names;
    makeDestination(R"(<Target name="app" deploy="build-result" ignore-assets="yes"/>)",
                    configuration);
    printer.clear();
    ASSERT_TRUE(runAllPhases());
  }
  std::optional<std::string> deployed(std::string_view name, std::string_view label = "default") {
    return folder.readFile(inDestination(name, label));
  }
};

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
  EXPECT_EQ(printer.containing("Transform "),
            (std::vector<PrintedLine>{
                Line("verbose", CreateMessage(kMessageTransform, projectPath("web.config"),
                                              projectPath("web.config.deploy"))),
                Line("verbose", CreateMessage(kMessageTransform, projectPath("App.CONFIG"),
                                              projectPath("App.config.deploy"))),
            }));
  EXPECT_EQ(printer.containing("Copy " + destinationPath("web.config")),
            (std::vector<PrintedLine>{Line(
                "verbose",
                CreateMessage(kMessageCopy, destinationPath("web.config"), ".\\web.config"))}));
  EXPECT_TRUE(printer.at("out").empty());
}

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
  deploy({"web.config"});
  ASSERT_EQ(ModeOf(deployed("web.config")), "Live");
  const std::optional<std::string> published = deployed("web.config");
  // Touching an input changes no byte of the merge: the copy stays current.
  ASSERT_TRUE(folder.setWriteTime(inProject("web.config"), 1h));
  ASSERT_TRUE(folder.setWriteTime(inDestination("web.config"), -3h));
  deploy({"web.config"});
  EXPECT_EQ(deployed("web.config"), published);
  EXPECT_EQ(printer.containing("transofrmation"),
            (std::vector<PrintedLine>{Line(
                "debug", CreateMessage(kMessageNoTransformation, projectPath("web.config")))}));
  EXPECT_TRUE(printer.containing("Transform ").empty());
  EXPECT_TRUE(printer.containing("attribute").empty()) << "the merge in memory shows nothing";
  EXPECT_TRUE(printer.containing("Copy ").empty());
  EXPECT_EQ(printer.containing("Up to date ").size(), 1u);
}

/// A published merged copy is current only while it holds what merging
/// today's inputs writes, whatever the times of the inputs and the copy say;
/// without its transform file the plain file replaces it. The run after it
/// merges nothing visible.
TEST_F(ConfigTransformDriverTest, AMergedCopyIsMadeAgainWheneverItWouldDiffer) {
  const auto configWith = [](std::string_view build) {
    return R"(<configuration><appSettings><add key="Mode" value="Test"/><add key="Build" value=")" +
           std::string(build) + R"("/></appSettings></configuration>)";
  };
  struct Case {
    std::string name;
    std::chrono::hours configAge;     ///< of the first publish's inputs
    std::chrono::hours transformAge;  ///< (negative: in the past)
    /// Changes the inputs after the first publish.
    std::function<void()> change;
    std::string mode;   ///< the Mode the second publish writes
    std::string build;  ///< and the Build
  };
  const std::vector<Case> cases = {
      {"configuration set back while its transform file is newer", -3h, -1h,
       [&] {
         ASSERT_TRUE(writeProjectFile("web.config", configWith("1")));
         ASSERT_TRUE(folder.setWriteTime(inProject("web.config"), -5h));
       },
       "Live", "1"},
      {"transform file deleted while the configuration is newer", -1h, -3h,
       [&] {
         ASSERT_TRUE(platform::NativeFileSystem().deleteFile(projectPath("web.config.deploy")));
       },
       "Test", "2"},
      {"transform file set back to an older time", -1h, -3h,
       [&] {
         ASSERT_TRUE(writeProjectFile("web.config.deploy", TransformTo("Old")));
         ASSERT_TRUE(folder.setWriteTime(inProject("web.config.deploy"), -5h));
       },
       "Old", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::NativeFileSystem().deleteFile(folder.pathOf(inDestination("web.config")));
    ASSERT_TRUE(writeProjectFile("web.config", configWith("2")));
    ASSERT_TRUE(writeProjectFile("web.config.deploy", TransformTo("Live")));
    ASSERT_TRUE(folder.setWriteTime(inProject("web.config"), c.configAge));
    ASSERT_TRUE(folder.setWriteTime(inProject("web.config.deploy"), c.transformAge));
    deploy({"web.config"});
    ASSERT_EQ(ModeOf(deployed("web.config")), "Live");

    c.change();
    deploy({"web.config"});
    const std::optional<std::string> published = deployed("web.config");
    EXPECT_EQ(ModeOf(published), c.mode);
    ASSERT_TRUE(published);
    EXPECT_NE(published->find(R"(key="Build" value=")" + c.build + R"(")"), std::string::npos)
        << *published;
    EXPECT_EQ(printer.containing("Copy " + destinationPath("web.config")).size(), 1u);
    if (c.mode == "Test") {
      EXPECT_EQ(published, configWith("2")) << "the plain file, byte for byte";
    } else {
      EXPECT_EQ(printer.containing("Transform ").size(), 1u);
    }

    deploy({"web.config"});
    EXPECT_EQ(deployed("web.config"), published);
    EXPECT_TRUE(printer.containing("Transform ").empty()) << "the run after it";
    EXPECT_TRUE(printer.containing("Copy ").empty());
    EXPECT_TRUE(printer.at("out").empty());
  }
}

/// Where the merge differs, its lines follow the Transform line as they
/// would without the comparison.
TEST_F(ConfigTransformDriverTest, TheLinesOfAMergeThatDiffersAreShownAfterItsTransformLine) {
  ASSERT_TRUE(writeProjectFile("web.config", kConfig));
  ASSERT_TRUE(writeProjectFile("web.config.deploy", TransformTo("Live")));
  ASSERT_TRUE(folder.writeFile(inDestination("web.config"), "published by hand"));
  ASSERT_TRUE(folder.copyWriteTime(inProject("web.config.deploy"), inDestination("web.config")));
  deploy({"web.config"});
  EXPECT_EQ(ModeOf(deployed("web.config")), "Live");
  std::vector<std::string> merge;
  for (const auto& [level, text] : printer.lines()) {
    if (text.rfind("Transform ", 0) == 0 || text.find(" attribute ") != std::string::npos) {
      merge.push_back(text.substr(0, text.find(' ', text.find(' ') + 1)));
    }
  }
  EXPECT_EQ(merge, (std::vector<std::string>{
                       "Transform " + platform::ToNativePath(projectPath("web.config")),
                       "Preserve attribute", "Change attribute"}));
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
  EXPECT_EQ(disk.compareWriteTimes(folder.pathOf(inDestination("web.config")),
                                   folder.pathOf(inProject("web.config.deploy"))),
            0);

  deploy({"web.config"});
  EXPECT_TRUE(printer.containing("Transform ").empty()) << "the second run merges nothing";
  EXPECT_EQ(printer.containing("Copy ").size(), 0u);

  ASSERT_TRUE(writeProjectFile("web.config.deploy", TransformTo("Restored")));
  ASSERT_TRUE(folder.setWriteTime(inProject("web.config.deploy"), -5h));
  deploy({"web.config"});
  EXPECT_EQ(ModeOf(deployed("web.config")), "Restored");
  EXPECT_EQ(disk.compareWriteTimes(folder.pathOf(inDestination("web.config")),
                                   folder.pathOf(inProject("web.config"))),
            0)
      << "now the configuration file is the newer input";
}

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
  const std::string broken = R"(<configuration><appSettings></configuration>)";
  ASSERT_TRUE(writeProjectFile("web.config", kConfig));
  ASSERT_TRUE(writeProjectFile("web.config.deploy", broken));
  ASSERT_TRUE(writeProjectFile("app.dll", "MZ"));
  ASSERT_TRUE(folder.writeFile(inDestination("web.config"), "deployed before"));
  ASSERT_TRUE(folder.setWriteTime(inDestination("web.config"), -1h));
  deploy({"web.config", "app.dll"});

  EXPECT_EQ(deployed("web.config"), "deployed before");
  EXPECT_EQ(deployed("app.dll"), "MZ");
  const std::string description = platform::XmlSimpleParser(broken).error;
  ASSERT_FALSE(description.empty());
  EXPECT_EQ(printer.at("out"),
            (std::vector<std::string>{
                Line("out", CreateMessage(kMessageConfigFileUnreadable, projectPath("web.config"),
                                          projectPath("web.config.deploy"), description))
                    .second}));
  EXPECT_TRUE(printer.containing("from .\\web.config").empty());
  EXPECT_TRUE(printer.containing("Delete").empty());
}

/// The two top elements are never merged: a transform whose top element is
/// named otherwise (in letter case too) would merge nothing at all. It is
/// refused as a broken one is, naming both files and both elements.
TEST_F(ConfigTransformDriverTest, ATransformWithAnotherTopElementIsRefused) {
  for (const std::string top : {"configuraton", "Configuration"}) {
    SCOPED_TRACE(top);
    const std::string transform = "<" + top + R"(><appSettings><add key="Mode" value="Live"/>)" +
                                  "</appSettings></" + top + ">";
    ASSERT_TRUE(writeProjectFile("web.config", kConfig));
    ASSERT_TRUE(writeProjectFile("web.config.deploy", transform));
    ASSERT_TRUE(writeProjectFile("app.dll", "MZ"));
    ASSERT_TRUE(folder.writeFile(inDestination("web.config"), "deployed before"));
    deploy({"web.config", "app.dll"});

    EXPECT_EQ(deployed("web.config"), "deployed before");
    EXPECT_EQ(deployed("app.dll"), "MZ");
    EXPECT_EQ(printer.at("out"),
              (std::vector<std::string>{
                  Line("out", CreateMessage(kMessageTopElementDiffers, projectPath("web.config"),
                                            projectPath("web.config.deploy"), top, "configuration"))
                      .second}));
    EXPECT_TRUE(printer.containing("from .\\web.config").empty());
  }
}

TEST_F(ConfigTransformDriverTest, AnUnreadableConfigurationIsReportedWithTheSystemText) {
  ASSERT_TRUE(writeProjectFile("web.config", kConfig));
  ASSERT_TRUE(writeProjectFile("web.config.deploy", TransformTo("Live")));
  ASSERT_TRUE(writeProjectFile("other.config", kConfig));
  ASSERT_TRUE(writeProjectFile("other.config.deploy", TransformTo("Other")));
  FaultInjectingFileSystem faults(platform::NativeFileSystem());
  faults.failOn(FileOperation::ReadFile, projectPath("web.config"), 5);
  {
    const auto use = fileSystem.use(faults);
    deploy({"web.config", "other.config"});
  }
  EXPECT_FALSE(deployed("web.config"));
  EXPECT_EQ(ModeOf(deployed("other.config")), "Other");
  EXPECT_EQ(printer.at("out"),
            (std::vector<std::string>{
                Line("out", CreateMessage(kMessageConfigFileUnreadable, projectPath("web.config"),
                                          projectPath("web.config"), faults.errorText(5)))
                    .second}));
}

}  // namespace
}  // namespace deploycore
