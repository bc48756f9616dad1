// The run as the host sees it: what is printed and created for missing,
// malformed and badly structured deploy files, configurations, and names that
// cannot be folder names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_library.h"
#include "platform/xml/xml_node.h"
#include "test_host.h"

namespace e2e {
namespace {

// Each test gets its own project folder holding Shop.proj and app\app.exe, a model that knows the
// one target app, and a recording printer. No deploy file is written here, so a test that needs
// one writes it itself, and a run before that is the case of a project not set up for publishing.
class DriverTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp keeps gtest from running the test body, so the tests can use the
  // library and the folder without checking them again.
  void SetUp() override {
    ASSERT_TRUE(HostLibrary::Get().loaded()) << HostLibrary::Get().error();
    ASSERT_TRUE(project.folder().valid());
    ASSERT_TRUE(project.write("Shop.proj", "project"));
    ASSERT_TRUE(project.write("app\\app.exe", "exe"));
    // The target app has a base folder and two empty name lists. The rule "all" therefore has to
    // find app.exe by looking in the folder, and the rule "build-result" has nothing to find for
    // this target.
    model.targets["app"] = {project.hostPath("app\\"), {}, {}};
  }

  // Runs the library once and returns its result: 1 for a completed run, 0 for one that ended
  // early. Clearing the printer first makes the transcript that of the latest run only, which the
  // tests calling this in a loop rely on. A null configuration is reported as "default".
  int publish(const char* configuration = nullptr) {
    printer.clear();
    return Publish(project, "Shop.proj", model, printer, configuration);
  }

  FixtureProject project;
  FixtureModel model;
  RecordingPrinter printer;
};

// Result 0 alone does not tell a failure from a project without a deploy file. The empty
// transcript is what sets this case apart, so both are checked.
TEST_F(DriverTest, WithoutDeployFileNothingIsPrintedOrCreated) {
  EXPECT_EQ(0, publish());
  EXPECT_TRUE(printer.transcript().empty());
  // Only the configuration's own deploy file counts.
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy><Platform name="web">
      <Target name="app" deploy="all"/></Platform></Deploy>)"));
  // The configuration Release looks for shop.release.deploy. The shop.deploy just written belongs
  // to the default configuration and must not be used as a fallback.
  EXPECT_EQ(0, publish("Release"));
  EXPECT_TRUE(printer.transcript().empty());
  EXPECT_FALSE(project.folder().exists(".deploy"));
  // The run ended before any target was looked at, so the model was never asked.
  EXPECT_TRUE(model.queries.empty());
}

// Platform is still open when Deploy is closed, so the text is not well-formed XML and fails in
// the reader, before any check of the structure.
TEST_F(DriverTest, MalformedDeployFileGivesTheReadersDescription) {
  const char* text = "<Deploy><Platform name=\"web\"></Deploy>";
  ASSERT_TRUE(project.write("shop.deploy", text));
  // The expected description comes from running the same parser on the same text. The test thus
  // pins how the message is put together and where it appears, while the parser's wording can
  // change freely.
  const std::string description = platform::XmlSimpleParser(text).error;
  // With an empty description the comparison below would also accept a message that gives no
  // reason.
  ASSERT_FALSE(description.empty());
  EXPECT_EQ(0, publish());
  // The whole transcript is compared, so this also states that the "Publish started" line is
  // missing: a file that can not be read is reported before the run announces itself. {P} stands
  // for the project folder.
  EXPECT_TRANSCRIPT(printer, project,
                    "out ----- Error reading deploy file: {P}shop.deploy, Description: " +
                        description + " -----");
  EXPECT_FALSE(project.folder().exists(".deploy"));
}

// These files are well-formed XML, so the run gets as far as announcing itself and verifying the
// file. It then ends with one line naming the missing element.
TEST_F(DriverTest, StructureProblemsEndTheRunBeforeAnyFolderIsMade) {
  struct Case {
    const char* deployFile;
    const char* lastLine;
  };
  // The second case has a target, but directly below Deploy, where it does not count as a
  // platform. The third has no content, which gives the same message as the second.
  const Case cases[] = {
      {"<Publish><Platform name='web'/></Publish>",
       "out Xml node deploy not found in {P}shop.deploy"},
      {"<Deploy><Target name='app' deploy='all'/></Deploy>",
       "out Xml node platform not found in {P}shop.deploy"},
      {"<Deploy/>", "out Xml node platform not found in {P}shop.deploy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deployFile);
    ASSERT_TRUE(project.write("shop.deploy", c.deployFile));
    EXPECT_EQ(0, publish());
    EXPECT_TRANSCRIPT(
        printer, project,
        "out ----- Publish started: Project: Shop.proj, Configuration: default ------\n"
        "debug Verifies {P}shop.deploy.\n" +
            std::string(c.lastLine));
    EXPECT_FALSE(project.folder().exists(".deploy"));
  }
}

// A platform without targets is reported but is no error. Its plan is empty, so whatever lies in
// its folder is stale and gets deleted, and the run still returns 1.
TEST_F(DriverTest, PlatformWithoutTargetsIsEmptied) {
  ASSERT_TRUE(project.write("shop.deploy", "<Deploy><Platform name='web'/></Deploy>"));
  // Writing this file also makes .deploy\default\web, which is why the transcript below has no
  // "Create directory" lines.
  ASSERT_TRUE(project.write(".deploy\\default\\web\\old\\stale.txt", "stale"));
  EXPECT_EQ(1, publish());
  EXPECT_TRANSCRIPT(printer, project, R"(
      out ----- Publish started: Project: Shop.proj, Configuration: default ------
      debug Verifies {P}shop.deploy.
      out No targets found in {P}shop.deploy
      debug Rule existing found {P}.deploy\default\web\old\
      debug Rule existing found {P}.deploy\default\web\old\stale.txt
      debug Applies configuration.
      debug Collects files.
      debug Plan execution.
      out Cleanup reference location for publishing process
      verbose Delete {P}.deploy\default\web\old\stale.txt
      verbose Delete {P}.deploy\default\web\old\
      out Copying all files to reference location for publishing process
  )");
  // The cleanup empties the platform's folder but leaves the folder itself in place.
  EXPECT_TRUE(project.folder().exists(".deploy\\default\\web"));
  EXPECT_FALSE(project.folder().exists(".deploy\\default\\web\\old"));
}

// Platforms are counted from 1, so the nameless second one is number 2. It is noticed only when
// its turn comes to get a folder: web has been made by then and stays. A name that is present but
// unusable is refused earlier, before any folder is made.
TEST_F(DriverTest, PlatformWithoutNameStopsTheRunAndSaysWhich) {
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy>
      <Platform name="web"><Target name="app" deploy="all"/></Platform>
      <Platform><Target name="app" deploy="all"/></Platform>
    </Deploy>)"));
  EXPECT_EQ(0, publish());
  EXPECT_TRANSCRIPT(printer, project, R"(
      out ----- Publish started: Project: Shop.proj, Configuration: default ------
      debug Verifies {P}shop.deploy.
      verbose Create directory {P}.deploy.
      verbose Create directory {P}.deploy\default.
      verbose Create directory {P}.deploy\default\web.
      out The platform number 2 in the deploy file {P}shop.deploy can not be deployed. The required attribute "name" is missing.
  )");
  EXPECT_TRUE(model.queries.empty());  // no phase ran
}

// The folders of both platforms are made before the first target is set up, so web and api exist
// although the run fails. Both platforms use the target app, so going on to the second would show
// up as another "base app" in the model's queries.
TEST_F(DriverTest, RejectedTargetStopsTheRunAfterTheSetupPhase) {
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy>
      <Platform name="web"><Target name="app" deploy="Everything"/></Platform>
      <Platform name="api"><Target name="app" deploy="all"/></Platform>
    </Deploy>)"));
  EXPECT_EQ(0, publish());
  EXPECT_TRANSCRIPT(printer, project, R"(
      out ----- Publish started: Project: Shop.proj, Configuration: default ------
      debug Verifies {P}shop.deploy.
      verbose Create directory {P}.deploy.
      verbose Create directory {P}.deploy\default.
      verbose Create directory {P}.deploy\default\web.
      verbose Create directory {P}.deploy\default\api.
      debug Applies configuration.
      out The attribute "deploy" can not have the value Everything. Expected values are "all-files", "build-result" or "all"
  )");
  // The second platform's target is never set up.
  EXPECT_EQ(std::vector<std::string>{"base app"}, model.queries);
}

// Lower case applies to the configuration only: ReLease becomes release in the heading, in the
// deploy file's name and in the folder below .deploy. The platform name Web keeps its letters in
// the folder name.
TEST_F(DriverTest, ConfigurationIsUsedInLowerCase) {
  ASSERT_TRUE(project.write("shop.release.deploy", R"(<Deploy>
      <Platform name="Web"><Target name="app" deploy="all"/></Platform></Deploy>)"));
  // A copy line gives the destination in full and the source relative to the project folder,
  // starting with ".\". Folders for the configuration and platform are logged at verbose level,
  // those for the copied files at debug level.
  EXPECT_EQ(1, publish("ReLease"));
  EXPECT_TRANSCRIPT(printer, project, R"(
      out ----- Publish started: Project: Shop.proj, Configuration: release ------
      debug Verifies {P}shop.release.deploy.
      verbose Create directory {P}.deploy.
      verbose Create directory {P}.deploy\release.
      verbose Create directory {P}.deploy\release\Web.
      debug Applies configuration.
      debug Collects files.
      debug Rule default found {P}app\app.exe
      debug Plan execution.
      debug Include for deployment:  {P}app\app.exe
      out Cleanup reference location for publishing process
      out Copying all files to reference location for publishing process
      debug Create directory {P}.deploy\release\Web\app.
      verbose Copy {P}.deploy\release\Web\app\app.exe from .\app\app.exe
  )");
  EXPECT_EQ("exe", project.folder().readFile(".deploy\\release\\Web\\app\\app.exe"));
}

TEST_F(DriverTest, BlankConfigurationIsTheDefault) {
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy>
      <Platform name="web"><Target name="app" deploy="all"/></Platform></Deploy>)"));
  // A space and a tab count as no configuration, so shop.deploy is read and the output goes below
  // "default", just as for a null pointer.
  EXPECT_EQ(1, publish(" \t"));
  // front() on an empty vector is undefined, so the test has to stop here if nothing was printed.
  ASSERT_FALSE(printer.transcript().empty());
  EXPECT_EQ(
      HostText("out ----- Publish started: Project: Shop.proj, Configuration: default ------"),
      printer.transcript().front());
  EXPECT_TRUE(project.folder().exists(".deploy\\default\\web\\app\\app.exe"));
}

/// The platform and configuration names become folders below .deploy: a name
/// that would be no folder, another folder, or one Windows renames is refused
/// before any folder is made.
TEST_F(DriverTest, NamesThatAreNoFolderNamesAreRefused) {
  // These go into an XML attribute as they stand, so characters that would end the attribute or
  // are not allowed in it are written as entities. The tab and line break need character
  // references, because XML turns the raw characters in an attribute value into spaces. "shop..."
  // and "shop " are here because Windows drops trailing dots and spaces, which would make both the
  // folder shop.
  const std::vector<std::string> platformNames = {
      "",    " ",       ".",      "..",        "..\\..\\outside", "a\\b", "a/b",
      "C:",  "x:y",     "a&lt;b", "a&gt;b",    "a&quot;b",        "a|b",  "a?b",
      "a*b", "shop...", "shop ",  "tab&#9;in", "line&#10;end"};
  for (const std::string& name : platformNames) {
    SCOPED_TRACE(name);
    // The message shows the name after XML decoding, so the expected text is decoded by the same
    // parser: "a&lt;b" in the file is printed as a<b. The parsed document's first child is the
    // element x.
    const std::string printed = platform::XmlSimpleParser("<x a=\"" + name + "\"/>")
                                    .document->getChilds()
                                    .front()
                                    ->getAttribute("a")
                                    .value();
    // A good platform first: its folder is not made either.
    ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy>
        <Platform name="web"><Target name="app" deploy="all"/></Platform>
        <Platform name=")" + name + R"("><Target name="app" deploy="all"/></Platform>
      </Deploy>)"));
    // The names are checked after the "Verifies" line and before the first folder is made, so the
    // transcript ends with the refusal and the good platform web leaves nothing behind either.
    EXPECT_EQ(0, publish());
    // A name is printed as written, never as a path (a\b stays a\b).
    EXPECT_EQ((std::vector<std::string>{
                  "out ----- Publish started: Project: Shop.proj, Configuration: default ------",
                  HostText("debug Verifies " + project.dir() + "shop.deploy."),
                  "out The platform name " + printed + " can not be used as a folder name.",
              }),
              printer.transcript());
    EXPECT_FALSE(project.folder().exists(".deploy"));
  }
}

// The configuration name is part of the deploy file's name, so it is checked before that file is
// looked for. The refusal is the only line printed, without the "Publish started" line that a
// refused platform name still gets.
TEST_F(DriverTest, ConfigurationNamesThatAreNoFolderNamesAreRefused) {
  struct Case {
    const char* configuration;
    const char* deployFile;  // where the deploy file of that configuration lies
  };
  // The second column is "shop." plus the name in lower case plus ".deploy": ".." gives
  // shop....deploy with four dots, and "Rel." gives shop.rel..deploy. The names with a slash or
  // backslash lead into a subfolder, so the file lies there.
  const Case cases[] = {
    {"..", "shop....deploy"},
    {"a\\b", "shop.a\\b.deploy"},
    {"a/b", "shop.a/b.deploy"},
    {"Rel.", "shop.rel..deploy"},
    {"rel ", "shop.rel .deploy"},
#if !defined(_WIN32)
    // Names a Windows file system cannot hold at all.
    {"x:y", "shop.x:y.deploy"},
    {"rel?", "shop.rel?.deploy"},
    {"a|b", "shop.a|b.deploy"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration);
    // A deploy file where the name leads: it is never read.
    ASSERT_TRUE(project.write(c.deployFile, R"(<Deploy>
        <Platform name="web"><Target name="app" deploy="all"/></Platform></Deploy>)"));
    EXPECT_EQ(0, publish(c.configuration));
    // The name is printed as the host passed it, not in lower case: "Rel." is reported as Rel. and
    // not as rel.
    EXPECT_EQ((std::vector<std::string>{
                  "out The configuration name " + std::string(c.configuration) +
                      " can not be used as a folder name.",
              }),
              printer.transcript());
    EXPECT_FALSE(project.folder().exists(".deploy"));
  }
}

// A user may make the project's .deploy a link to a folder of their own (on
// another disk, say): publishing goes into that folder, and the link stays.
TEST_F(DriverTest, TheUsersLinkedPublishFolderIsPublishedInto) {
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy><Platform name="web">
      <Target name="app" deploy="all"/></Platform></Deploy>)"));
  // The link's target is made first and is empty, so whatever is found in it later was published
  // through the link.
  ASSERT_TRUE(project.folder().makeFolder("other-disk\\published"));
  if (!project.folder().makeSymlink(".deploy", "other-disk\\published")) {
    GTEST_SKIP() << "no symbolic links here (the Windows build's tests make none)";
  }
  EXPECT_EQ(1, publish());
  // The file is read by its real path, not through .deploy. This would fail if the run had
  // replaced the link by a folder of its own.
  EXPECT_EQ(project.folder().readFile("other-disk\\published\\default\\web\\app\\app.exe"), "exe");
  const std::vector<std::string> made = printer.linesOf("verbose");
  // The link counts as an existing folder, so the run must not report making .deploy. Only the
  // folders below it are made.
  EXPECT_EQ(std::count(made.begin(), made.end(),
                       HostText("verbose Create directory " + project.dir() + ".deploy.")),
            0);

  // The second run checks that files behind the link are recognised as published: app.exe is up to
  // date, and the cleanup deletes nothing.
  EXPECT_EQ(1, publish());
  EXPECT_EQ(printer.linesOf("out").back(),
            "out Copying all files to reference location for publishing process");
  EXPECT_EQ(printer.linesOf("verbose"),
            HostLines({"verbose Up to date " + project.dir() +
                       ".deploy\\default\\web\\app\\app.exe from .\\app\\app.exe"}));
  // Folders are listed with a trailing backslash. The entry .deploy has none, which shows it is
  // still a link, and the published files appear only below other-disk. The lock file default.lock
  // lies beside the configuration's folder, not in it, so it is also found behind the link.
  EXPECT_EQ(project.folder().listTree(),
            (std::vector<std::string>{
                ".deploy", "Shop.proj", "app\\", "app\\app.exe", "other-disk\\",
                "other-disk\\published\\", "other-disk\\published\\default.lock",
                "other-disk\\published\\default\\", "other-disk\\published\\default\\web\\",
                "other-disk\\published\\default\\web\\app\\",
                "other-disk\\published\\default\\web\\app\\app.exe", "shop.deploy"}));
}

// Below .deploy the folders are the library's own: a link in the place of a
// configuration's or a platform's folder is refused, and nothing goes through it.
TEST_F(DriverTest, LinksBelowThePublishFolderAreRefused) {
  // One case for each level below .deploy: in the first the configuration's folder is the link, in
  // the second the platform's folder inside a real configuration folder.
  const struct {
    const char* configuration;
    const char* link;
  } cases[] = {{"linked", ".deploy\\linked"}, {"release", ".deploy\\release\\web"}};
  // Making this folder also makes .deploy, so both links have a real folder to lie in and the
  // refusal is about the link itself.
  ASSERT_TRUE(project.folder().makeFolder(".deploy\\release"));
  ASSERT_TRUE(project.folder().makeFolder("elsewhere"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    ASSERT_TRUE(project.write("shop." + std::string(c.configuration) + ".deploy",
                              R"(<Deploy><Platform name="web">
        <Target name="app" deploy="all"/></Platform></Deploy>)"));
    if (!project.folder().makeSymlink(c.link, "elsewhere")) {
      GTEST_SKIP() << "no symbolic links here (the Windows build's tests make none)";
    }
    EXPECT_EQ(0, publish(c.configuration));
    const std::vector<std::string> errors = printer.linesOf("out");
    ASSERT_FALSE(errors.empty());
    // rfind with position 0 tests for a prefix. The error number after "Error " and the text after
    // "Error message: " depend on the system, so only the fixed parts and the path of the link are
    // compared.
    EXPECT_EQ(errors.back().rfind("out Error ", 0), 0u) << errors.back();
    EXPECT_NE(errors.back().find(HostText(" when creating the directory " + project.dir() + c.link +
                                          ". Error message: ")),
              std::string::npos)
        << errors.back();
    const std::vector<std::string> tree = project.folder().listTree();
    // The folder elsewhere is itself listed as "elsewhere\" and matches the prefix, so a count of
    // 1 means that it is still empty.
    EXPECT_EQ(
        std::count_if(tree.begin(), tree.end(),
                      [](const std::string& name) { return name.rfind("elsewhere\\", 0) == 0; }),
        1)
        << "only the folder itself";
  }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

/// Every way a run can fail says why at out level (beyond its first line),
/// so a host that has no other channel can tell its user; only a project
/// without a deploy file, one not set up for publishing, stays silent.
TEST_F(DriverTest, EveryFailedRunSaysWhy) {
  // The target is inserted as raw XML, so a case can leave out its name or give it unknown
  // attribute values. The platform name is also not escaped.
  const auto deployFile = [](const std::string& target, const std::string& platform = "web") {
    return "<Deploy><Platform name=\"" + platform + "\">" + target + "</Platform></Deploy>";
  };
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  ///< written before the run
    const char* configuration;
    const char* expected;  ///< the start of the out line that says why
  };
  // 4 characters for "bin\", 260 for the name and 4 for ".dll" make 268, which is past the Windows
  // limit MAX_PATH of 260 even before a folder is put in front.
  const std::string deep = "bin\\" + std::string(260, 'd') + ".dll";
  // The cases follow the order of a run: configuration name, reading the file, its structure,
  // platform names, making folders, setting up targets, collecting files. A file named .deploy
  // makes the destination folder impossible, and its message is compared only up to "Error "
  // because the number that follows depends on the system.
  const std::vector<Case> cases = {
      {"a configuration that is no folder name", {}, "..", "The configuration name .. can not"},
      {"a malformed deploy file",
       {{"shop.deploy", "<Deploy>"}},
       nullptr,
       "----- Error reading deploy file: "},
      {"no Deploy element", {{"shop.deploy", "<Other/>"}}, nullptr, "Xml node deploy not found"},
      {"no Platform element",
       {{"shop.deploy", "<Deploy/>"}},
       nullptr,
       "Xml node platform not found"},
      {"a platform name that is no folder name",
       {{"shop.deploy", deployFile("<Target name=\"app\" deploy=\"all\"/>", "a|b")}},
       nullptr,
       "The platform name a|b can not"},
      {"a platform without a name",
       {{"shop.deploy",
         "<Deploy><Platform><Target name=\"app\" deploy=\"all\"/></Platform>"
         "</Deploy>"}},
       nullptr,
       "The platform number 1 in the deploy file "},
      {"a destination folder that can not be made",
       {{"shop.deploy", deployFile("<Target name=\"app\" deploy=\"all\"/>")}, {".deploy", "x"}},
       nullptr,
       "Error "},
      {"a target without a name",
       {{"shop.deploy", deployFile("<Target deploy=\"all\"/>")}},
       nullptr,
       "The target (none) can not be deployed."},
      {"an unknown deploy rule",
       {{"shop.deploy", deployFile("<Target name=\"app\" deploy=\"some\"/>")}},
       nullptr,
       "The attribute \"deploy\" can not have the value some."},
      {"an unknown ignore-assets value",
       {{"shop.deploy", deployFile("<Target name=\"app\" deploy=\"all\" ignore-assets=\"x\"/>")}},
       nullptr,
       "The attribute \"ignore-assets\" can not have the value x."},
      {"rule all on a folder holding only a subfolder",
       {{"shop.deploy", deployFile("<Target name=\"sub\" deploy=\"all\"/>")},
        {"sub\\inner\\a.txt", "a"}},
       nullptr,
       "The target sub of the platform web can not be deployed. Its deploy rule \"all\""},
      {"an empty build result",
       {{"shop.deploy", deployFile("<Target name=\"app\" deploy=\"build-result\"/>")}},
       nullptr,
       "The target app of the platform web can not be deployed. Its deploy rule \"build-result\""},
      {"a missing build result",
       {{"shop.deploy", deployFile("<Target name=\"built\" deploy=\"build-result\"/>")}},
       nullptr,
       "The target built of the platform web can not be deployed. The file "},
      {"a build result that is a folder",
       {{"shop.deploy", deployFile("<Target name=\"folder\" deploy=\"build-result\"/>")}},
       nullptr,
       "The target folder of the platform web can not be deployed. The file "},
      {"a missing build result whose path is past MAX_PATH",
       {{"shop.deploy", deployFile("<Target name=\"deep\" deploy=\"build-result\"/>")}},
       nullptr,
       "The target deep of the platform web can not be deployed. The file "},
  };
  // The third member is the list of build results that the rule "build-result" asks for. These
  // three name a file that does not exist, a folder, and a path that is too long. The target app
  // keeps its empty list for the case of an empty build result.
  model.targets["built"] = {project.hostPath("app\\"), {}, {"bin/missing.dll"}};
  model.targets["folder"] = {project.hostPath("app\\"), {}, {"app"}};
  model.targets["deep"] = {project.hostPath("app\\"), {}, {deep}};
  for (const Case& c : cases) {
    // Each case needs its own folder. The file .deploy written by one case, or a deploy file left
    // from another, would otherwise decide how the following cases fail.
    FixtureProject fresh;
    ASSERT_TRUE(fresh.write("Shop.proj", "project"));
    ASSERT_TRUE(fresh.write("app\\app.exe", "exe"));
    for (const auto& [name, content] : c.files) ASSERT_TRUE(fresh.write(name, content));
    printer.clear();
    EXPECT_EQ(0, Publish(fresh, "Shop.proj", model, printer, c.configuration)) << c.what;
    std::vector<std::string> reasons;
    // The heading is also printed at out level but gives no reason, so it is left out. Cases that
    // fail before the heading do not print it, and the filter then removes nothing.
    for (const std::string& line : printer.linesOf("out")) {
      if (line.rfind("out ----- Publish started: ", 0) != 0) reasons.push_back(line);
    }
    // Exactly one reason is expected: none would leave the user without an answer, and a second
    // would mean that the run went on after failing. It must be fatal, because reasons[0] is read
    // next.
    ASSERT_EQ(reasons.size(), 1u) << c.what << "\n" << InNotation(printer.transcript(), fresh);
    EXPECT_EQ(reasons[0].rfind(std::string("out ") + c.expected, 0), 0u)
        << c.what << ": " << reasons[0];
  }
}

}  // namespace
}  // namespace e2e
