// A configuration file with transform files, published through the loaded
// library under a configuration: the destination receives the merged document.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host_library.h"
#include "platform/file_system.h"
#include "platform/xml/xml_node.h"
#include "test_host.h"

namespace e2e {
namespace {

/// How many recorded lines begin with `start`.
long Count(const RecordingPrinter& printer, std::string_view start) {
  return std::count_if(printer.transcript().begin(), printer.transcript().end(),
                       [start](const std::string& line) { return line.starts_with(start); });
}

// Gives each test a fresh project whose web.config says Mode is Test and whose release transform
// file changes that to Live and adds a system.web branch. Tests publish it, then examine the
// recorded lines and the copy under .deploy\release\web\site.
class ConfigTransformPublishTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can rely on the library
  // and these files being there.
  void SetUp() override {
    ASSERT_TRUE(HostLibrary::Get().loaded()) << HostLibrary::Get().error();
    ASSERT_TRUE(project.write("Shop.proj", "project"));
    // The name is the lower-case form of project and configuration, while publish passes Shop.proj
    // and Release.
    ASSERT_TRUE(project.write("shop.release.deploy", R"(<Deploy>
        <Platform name="web"><Target name="site" deploy="all"/></Platform></Deploy>)"));
    ASSERT_TRUE(project.write("site\\web.config", R"(<?xml version="1.0"?>
<configuration>
  <appSettings>
    <add key="Mode" value="Test"/>
  </appSettings>
</configuration>
)"));
    // The add element has the same key as the one in the source, so only its value differs;
    // system.web has no counterpart there and is added.
    ASSERT_TRUE(project.write("site\\web.config.release.deploy", R"(<configuration>
  <appSettings>
    <add key="Mode" value="Live"/>
  </appSettings>
  <system.web><customErrors mode="On"/></system.web>
</configuration>
)"));
    // Another configuration's transform file plays no part.
    ASSERT_TRUE(project.write("site\\web.config.deploy", R"(<configuration>
  <appSettings><add key="Mode" value="Debug"/></appSettings>
</configuration>
)"));
    // The key is the name of the Target in the deploy file above.
    model.targets["site"] = {project.hostPath("site\\"), {}, {}};
  }

  // Clears the printer first, so after several calls the transcript holds the last run only.
  int publish() {
    printer.clear();
    return Publish(project, "Shop.proj", model, printer, "Release");
  }

  /// An attribute of the first element of this name in the published web.config.
  std::optional<std::string> published(const char* element, const char* attribute) const {
    // A missing file, a text that does not parse and an element that is not found all give
    // nullopt, so a test that expects nullopt should also check something that is present.
    const auto text = project.folder().readFile(".deploy\\release\\web\\site\\web.config");
    if (!text) return std::nullopt;
    const auto parsed = platform::XmlSimpleParser(*text);
    if (!parsed) return std::nullopt;
    std::vector<platform::XmlNode*> pending = parsed.document->getChilds();
    while (!pending.empty()) {
      // The node added last is looked at next, so of two siblings with the same name the later one
      // is found. The tests ask for names that occur once.
      platform::XmlNode* node = pending.back();
      pending.pop_back();
      if (node->getLocalName() == element) return node->getAttribute(attribute);
      for (platform::XmlNode* child : node->getChilds()) pending.push_back(child);
    }
    return std::nullopt;
  }

  FixtureProject project;
  FixtureModel model;
  RecordingPrinter printer;
};

TEST_F(ConfigTransformPublishTest, DestinationReceivesTheMergedDocument) {
  ASSERT_EQ(1, publish());
  // The lists are compared whole, so an extra, absent or reordered line fails: directories first,
  // then the merge, then the copies. The two transform files are copied too, under their own
  // names.
  EXPECT_EQ(
      HostLines({
          "verbose Create directory " + project.dir() + ".deploy.",
          "verbose Create directory " + project.dir() + ".deploy\\release.",
          "verbose Create directory " + project.dir() + ".deploy\\release\\web.",
          // Local paths of the transform document's nodes (its document node has no name).
          "verbose Transform " + project.dir() + "site\\web.config using " + project.dir() +
              "site\\web.config.release.deploy",
          "verbose Preserve attribute /configuration/appSettings/add/key value is Mode",
          "verbose Change attribute /configuration/appSettings/add/value from Test to Live",
          "verbose Add node /configuration/system.web",
          "verbose Copy " + project.dir() +
              ".deploy\\release\\web\\site\\web.config from .\\site\\web.config",
          "verbose Copy " + project.dir() +
              ".deploy\\release\\web\\site\\web.config.deploy from .\\site\\web.config.deploy",
          "verbose Copy " + project.dir() +
              ".deploy\\release\\web\\site\\web.config.release.deploy from "
              ".\\site\\web.config.release.deploy",
      }),
      printer.linesOf("verbose"));
  // The lines name system.web but not its child, so the merged file itself is read to see that
  // customErrors came along.
  EXPECT_EQ("On", published("customErrors", "mode"));
}

TEST_F(ConfigTransformPublishTest, ChangedTransformFileAloneLeadsToANewTransformation) {
  ASSERT_EQ(1, publish());
  // The first run fills the destination; the second, the only one left in the transcript, finds
  // nothing to do.
  ASSERT_EQ(1, publish());
  // Three verbose lines match the three files in site, with none left over for directories.
  EXPECT_TRUE(printer.linesOf("verbose").size() == 3u &&
              printer.linesOf("verbose")[0].rfind("verbose Up to date ", 0) == 0)
      << InNotation(printer.transcript(), project);
  // The whole line is compared, spelling included, so this text has to match the library's letter
  // by letter.
  const std::string upToDate =
      HostText("debug No transofrmation. Reason: up to date " + project.dir() + "site\\web.config");
  EXPECT_EQ(1, std::count(printer.transcript().begin(), printer.transcript().end(), upToDate));

  // This version leaves out customErrors, which the copy published before contains. Merging into
  // that copy instead of the source would keep it.
  ASSERT_TRUE(project.write("site\\web.config.release.deploy", R"(<configuration>
  <appSettings><add key="Mode" value="Staging"/></appSettings>
</configuration>
)"));
  // Five seconds ahead makes the file clearly newer than the published copy, even if both were
  // written within one step of the file times.
  ASSERT_TRUE(
      project.folder().setWriteTime("site\\web.config.release.deploy", std::chrono::seconds(5)));
  ASSERT_EQ(1, publish());
  EXPECT_EQ("Staging", published("add", "value"));
  EXPECT_EQ(std::nullopt, published("customErrors", "mode"));  // merged into the source afresh
}

/// Attribute values are printed as they are: only paths take the host's form.
TEST_F(ConfigTransformPublishTest, ValuesArePrintedAsTheyAre) {
  ASSERT_TRUE(project.write("site\\web.config", R"(<configuration>
  <appSettings><add key="Root" value="C:\inetpub\dev"/></appSettings>
</configuration>
)"));
  // The source has no path attribute, so this gives one changed value and one added attribute,
  // each with backslashes that must survive.
  ASSERT_TRUE(project.write("site\\web.config.release.deploy", R"(<configuration>
  <appSettings><add key="Root" value="D:\sites\shop" path="\\server\share"/></appSettings>
</configuration>
)"));
  ASSERT_EQ(1, publish());
  const std::vector<std::string> verbose = printer.linesOf("verbose");
  const std::vector<std::string> expected = {
      "verbose Change attribute /configuration/appSettings/add/value from C:\\inetpub\\dev to "
      "D:\\sites\\shop",
      "verbose Add attribute /configuration/appSettings/add/path value \\\\server\\share",
  };
  // These lines are expected without HostText, unlike the Transform line at the end: converting a
  // whole line would also rewrite the backslashes inside the values.
  for (const std::string& line : expected) {
    EXPECT_EQ(1, std::count(verbose.begin(), verbose.end(), line))
        << line << "\n"
        << InNotation(printer.transcript(), project);
  }
  EXPECT_EQ("D:\\sites\\shop", published("add", "value"));
  // The paths of the same run are the host's.
  EXPECT_EQ(1,
            std::count(verbose.begin(), verbose.end(),
                       HostText("verbose Transform " + project.dir() + "site\\web.config using " +
                                project.dir() + "site\\web.config.release.deploy")));
}

/// An earlier build unpacked over the project keeps its older times: a file
/// older than its published copy is published again, a merged configuration
/// merged again when its newer input went back, and an unchanged project
/// then copies nothing.
TEST_F(ConfigTransformPublishTest, RolledBackFilesArePublishedAgain) {
  using std::chrono::hours;
  // A file without a transform file, so the test covers a plain copy beside the merged one.
  ASSERT_TRUE(project.write("site\\app.js", "v2"));
  // Puts both transform files an hour back, which leaves web.config as the newest input of the
  // first merge.
  ASSERT_TRUE(project.folder().setWriteTime("site\\web.config.release.deploy", -hours(1)));
  ASSERT_TRUE(project.folder().setWriteTime("site\\web.config.deploy", -hours(1)));
  ASSERT_EQ(1, publish());
  ASSERT_EQ(1, publish());
  // Shows that the project has settled, so the copies counted further down come from the rollback
  // alone.
  ASSERT_EQ(0, Count(printer, "verbose Copy ")) << InNotation(printer.transcript(), project);

  ASSERT_TRUE(project.write("site\\app.js", "v1"));
  // 48 hours back is older than the published copy, so a test for newer files alone would skip
  // this one.
  ASSERT_TRUE(project.folder().setWriteTime("site\\app.js", -hours(48)));
  ASSERT_TRUE(project.write("site\\web.config", R"(<configuration>
  <appSettings><add key="Mode" value="Test"/><add key="Build" value="1"/></appSettings>
</configuration>
)"));
  // The inputs of the merge are now 48 hours and one hour old, both older than the merged copy.
  // What gives the change away is that the newest input time went from now to an hour ago.
  ASSERT_TRUE(project.folder().setWriteTime("site\\web.config", -hours(48)));
  ASSERT_EQ(1, publish());
  EXPECT_EQ(project.folder().readFile(".deploy\\release\\web\\site\\app.js"), "v1");
  const std::vector<std::string> verbose = printer.linesOf("verbose");
  // Both files are expected to be copied exactly once, and the merged one is still reported as
  // coming from .\site\web.config.
  for (const char* name : {"app.js", "web.config"}) {
    const std::string copy =
        HostText(std::string("verbose Copy ") + project.dir() + ".deploy\\release\\web\\site\\" +
                 name + " from .\\site\\" + name);
    EXPECT_EQ(1, std::count(verbose.begin(), verbose.end(), copy))
        << copy << "\n"
        << InNotation(printer.transcript(), project);
  }
  const std::optional<std::string> merged =
      project.folder().readFile(".deploy\\release\\web\\site\\web.config");
  ASSERT_TRUE(merged);
  // Build exists only in the rolled-back source and Live only in the transform file, so finding
  // both proves a new merge and not a plain copy.
  EXPECT_NE(merged->find("key=\"Build\""), std::string::npos) << *merged;
  EXPECT_NE(merged->find("value=\"Live\""), std::string::npos) << *merged;

  // The older times must not cause a copy on each run: once published again, the project is up to
  // date.
  ASSERT_EQ(1, publish());
  EXPECT_EQ(0, Count(printer, "verbose Copy ")) << InNotation(printer.transcript(), project);
  EXPECT_EQ(0, Count(printer, "verbose Transform "));
}

/// A deploy file and a transform file written in other letters than the
/// names looked for are found on every system, where no file has the exact
/// name; on a system that keeps letter cases apart several such files are
/// none, and the line says so.
TEST(PublishInOtherLetters, DeployAndTransformFilesInOtherLettersAreUsed) {
  ASSERT_TRUE(HostLibrary::Get().loaded()) << HostLibrary::Get().error();
  FixtureProject project;
  FixtureModel model;
  RecordingPrinter printer;
  ASSERT_TRUE(project.write("Shop.proj", "project"));
  // The name looked for is shop.release.deploy, so this file matches only when letter case is
  // ignored; the same goes for the transform file below.
  ASSERT_TRUE(project.write("Shop.Release.deploy", R"(<Deploy>
      <Platform name="web"><Target name="site" deploy="all"/></Platform></Deploy>)"));
  ASSERT_TRUE(project.write("site\\web.config", R"(<configuration>
  <appSettings><add key="Mode" value="Test"/></appSettings>
</configuration>
)"));
  ASSERT_TRUE(project.write("site\\web.config.Release.deploy", R"(<configuration>
  <appSettings><add key="Mode" value="Live"/></appSettings>
</configuration>
)"));
  model.targets["site"] = {project.hostPath("site\\"), {}, {}};
  ASSERT_EQ(1, Publish(project, "Shop.proj", model, printer, "release"))
      << InNotation(printer.transcript(), project);
  const std::optional<std::string> merged =
      project.folder().readFile(".deploy\\release\\web\\site\\web.config");
  ASSERT_TRUE(merged);
  EXPECT_NE(merged->find("value=\"Live\""), std::string::npos) << *merged;
  EXPECT_EQ(1, Count(printer, "verbose Transform "));

  // Where names ignore case, the files written below would replace the existing ones instead of
  // standing beside them, so the rest has no meaning there.
  if (platform::NativeFileSystem().namesIgnoreCase()) return;
  // Two of each in other letters: neither is taken. (Only one of the two
  // transform files is planned, the other is one name with it on Windows.)
  ASSERT_TRUE(project.write("site\\Web.Config.Release.deploy", "<configuration/>"));
  printer.clear();
  // Two candidates for a transform file do not fail the run: it still returns 1, and only the
  // transformation is left out.
  ASSERT_EQ(1, Publish(project, "Shop.proj", model, printer, "release"));
  // The message is the third "out" line of the run; at throws if there are fewer, which also fails
  // the test.
  EXPECT_EQ(ExpectedLines("out No file is named {P}site\\web.config.release.deploy, and several "
                          "files have that name in other letter case: Web.Config.Release.deploy, "
                          "web.config.Release.deploy. None of them is used.",
                          project),
            std::vector<std::string>{printer.linesOf("out").at(2)})
      << InNotation(printer.transcript(), project);
  EXPECT_EQ(0, Count(printer, "verbose Transform "));
  // Copying the plain source here would put the value Test back into the destination, so no copy
  // of web.config may be reported.
  EXPECT_EQ(0, Count(printer, HostText("verbose Copy " + project.dir() +
                                       ".deploy\\release\\web\\site\\web.config from")))
      << "the merged copy is kept as it is";
  // Compared with the text read after the first run, which still has the value Live.
  EXPECT_EQ(merged, project.folder().readFile(".deploy\\release\\web\\site\\web.config"));
  ASSERT_TRUE(project.write("SHOP.release.deploy", "<Deploy/>"));
  printer.clear();
  // Two candidates for the deploy file do fail the run, unlike the transform file: it returns 0,
  // and the message is the whole transcript.
  EXPECT_EQ(0, Publish(project, "Shop.proj", model, printer, "release"));
  EXPECT_EQ(ExpectedLines("out No file is named {P}shop.release.deploy, and several files have "
                          "that name in other letter case: SHOP.release.deploy, "
                          "Shop.Release.deploy. None of them is used.",
                          project),
            printer.transcript());
}

}  // namespace
}  // namespace e2e
