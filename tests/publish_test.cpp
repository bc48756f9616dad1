// A project with two platforms and targets that use every rule (all-files,
// build-result, all, include, exclude, include-once, assets), published through
// the loaded library: the first run, a run with nothing changed, and a run after
// one source file changed and two were deleted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host_library.h"
#include "test_host.h"

namespace e2e {
namespace {

// Each target takes its files in a different way, so the two platforms together reach every rule.
// The names are matched against paths relative to the project folder, not the target's own folder:
// site excludes site\debug.js, not debug.js. bin\shop.dll is selected twice, as a build result of
// lib and as an include of service, and so must end up below both web and server.
constexpr const char* kDeployFile = R"(<?xml version="1.0"?>
<Deploy>
  <Platform name="web">
    <Target name="site" deploy="all-files" exclude="site\debug.js"/>
    <Target name="lib" deploy="build-result" include="docs" exclude="bin\*.pdb"
            include-once="settings.ini" ignore-assets="yes"/>
  </Platform>
  <Platform name="server">
    <Target name="service" deploy="all" include="bin\shop.dll"/>
  </Platform>
</Deploy>
)";

constexpr const char* kFirstRun = R"(
    out ----- Publish started: Project: Shop.proj, Configuration: default ------
    debug Verifies {P}shop.deploy.
    verbose Create directory {P}.deploy.
    verbose Create directory {P}.deploy\default.
    verbose Create directory {P}.deploy\default\web.
    verbose Create directory {P}.deploy\default\server.
    debug Applies configuration.
    debug Collects files.
    debug Rule default found {P}site\index.html
    debug Rule default found {P}site\app.js
    debug Rule default found {P}site\debug.js
    debug Rule exclude found {P}site\debug.js
    debug Rule assets found {P}site\.assets\img\
    debug Rule assets found {P}site\.assets\logo.png
    debug Rule assets found {P}site\.assets\img\icon.png
    debug Rule default found {P}bin\shop.dll
    debug Rule default found {P}bin\shop.pdb
    debug Rule include found {P}docs\api\
    debug Rule include found {P}docs\guide.txt
    debug Rule include found {P}docs\api\ref.txt
    debug Rule exclude found {P}bin\shop.pdb
    debug Rule include-once found {P}settings.ini
    debug Rule default found {P}service\run.cmd
    debug Rule default found {P}service\service.cfg
    debug Rule include found {P}bin\shop.dll
    debug Plan execution.
    verbose Exclude from deployment: {P}site\debug.js
    debug Include for deployment:  {P}site\index.html
    debug Include for deployment:  {P}site\app.js
    debug Exclude from deployment: {P}site\debug.js
    debug Include for deployment:  {P}site\.assets\img\
    debug Include for deployment:  {P}site\.assets\logo.png
    debug Include for deployment:  {P}site\.assets\img\icon.png
    verbose Exclude from deployment: {P}bin\shop.pdb
    debug Include for deployment:  {P}settings.ini
    debug Include for deployment:  {P}bin\shop.dll
    debug Exclude from deployment: {P}bin\shop.pdb
    debug Include for deployment:  {P}docs\api\
    debug Include for deployment:  {P}docs\guide.txt
    debug Include for deployment:  {P}docs\api\ref.txt
    debug Include for deployment:  {P}service\run.cmd
    debug Include for deployment:  {P}service\service.cfg
    debug Include for deployment:  {P}bin\shop.dll
    out Cleanup reference location for publishing process
    out Copying all files to reference location for publishing process
    debug Create directory {P}.deploy\default\web\site.
    verbose Copy {P}.deploy\default\web\site\index.html from .\site\index.html
    verbose Copy {P}.deploy\default\web\site\app.js from .\site\app.js
    verbose Up to date {P}.deploy\default\web\site\.assets\img\ from .\site\.assets\img\
    debug Create directory {P}.deploy\default\web\site\.assets.
    verbose Copy {P}.deploy\default\web\site\.assets\logo.png from .\site\.assets\logo.png
    debug Create directory {P}.deploy\default\web\site\.assets\img.
    verbose Copy {P}.deploy\default\web\site\.assets\img\icon.png from .\site\.assets\img\icon.png
    verbose Copy {P}.deploy\default\web\settings.ini from .\settings.ini
    debug Create directory {P}.deploy\default\web\bin.
    verbose Copy {P}.deploy\default\web\bin\shop.dll from .\bin\shop.dll
    verbose Up to date {P}.deploy\default\web\docs\api\ from .\docs\api\
    debug Create directory {P}.deploy\default\web\docs.
    verbose Copy {P}.deploy\default\web\docs\guide.txt from .\docs\guide.txt
    debug Create directory {P}.deploy\default\web\docs\api.
    verbose Copy {P}.deploy\default\web\docs\api\ref.txt from .\docs\api\ref.txt
    debug Create directory {P}.deploy\default\server\service.
    verbose Copy {P}.deploy\default\server\service\run.cmd from .\service\run.cmd
    verbose Copy {P}.deploy\default\server\service\service.cfg from .\service\service.cfg
    debug Create directory {P}.deploy\default\server\bin.
    verbose Copy {P}.deploy\default\server\bin\shop.dll from .\bin\shop.dll
)";

// Differs from the first run in four ways. The destination is listed first, platform by platform
// and one folder level at a time, as existing entries. No directory is created. Each copy turns
// into an up to date line. And settings.ini, which include-once selected, is now excluded because
// web\settings.ini already exists, so it has neither a copy nor an up to date line.
// RunAfterChanges() edits this text by matching its exact wording, so a change here has to be
// carried over there.
constexpr const char* kUnchangedRun = R"(
    out ----- Publish started: Project: Shop.proj, Configuration: default ------
    debug Verifies {P}shop.deploy.
    debug Rule existing found {P}.deploy\default\web\bin\
    debug Rule existing found {P}.deploy\default\web\docs\
    debug Rule existing found {P}.deploy\default\web\settings.ini
    debug Rule existing found {P}.deploy\default\web\site\
    debug Rule existing found {P}.deploy\default\web\bin\shop.dll
    debug Rule existing found {P}.deploy\default\web\docs\api\
    debug Rule existing found {P}.deploy\default\web\docs\guide.txt
    debug Rule existing found {P}.deploy\default\web\site\.assets\
    debug Rule existing found {P}.deploy\default\web\site\app.js
    debug Rule existing found {P}.deploy\default\web\site\index.html
    debug Rule existing found {P}.deploy\default\web\docs\api\ref.txt
    debug Rule existing found {P}.deploy\default\web\site\.assets\img\
    debug Rule existing found {P}.deploy\default\web\site\.assets\logo.png
    debug Rule existing found {P}.deploy\default\web\site\.assets\img\icon.png
    debug Rule existing found {P}.deploy\default\server\bin\
    debug Rule existing found {P}.deploy\default\server\service\
    debug Rule existing found {P}.deploy\default\server\bin\shop.dll
    debug Rule existing found {P}.deploy\default\server\service\run.cmd
    debug Rule existing found {P}.deploy\default\server\service\service.cfg
    debug Applies configuration.
    debug Collects files.
    debug Rule default found {P}site\index.html
    debug Rule default found {P}site\app.js
    debug Rule default found {P}site\debug.js
    debug Rule exclude found {P}site\debug.js
    debug Rule assets found {P}site\.assets\img\
    debug Rule assets found {P}site\.assets\logo.png
    debug Rule assets found {P}site\.assets\img\icon.png
    debug Rule default found {P}bin\shop.dll
    debug Rule default found {P}bin\shop.pdb
    debug Rule include found {P}docs\api\
    debug Rule include found {P}docs\guide.txt
    debug Rule include found {P}docs\api\ref.txt
    debug Rule exclude found {P}bin\shop.pdb
    debug Rule include-once found {P}settings.ini
    debug Rule default found {P}service\run.cmd
    debug Rule default found {P}service\service.cfg
    debug Rule include found {P}bin\shop.dll
    debug Plan execution.
    verbose Exclude from deployment: {P}site\debug.js
    debug Include for deployment:  {P}site\index.html
    debug Include for deployment:  {P}site\app.js
    debug Exclude from deployment: {P}site\debug.js
    debug Include for deployment:  {P}site\.assets\img\
    debug Include for deployment:  {P}site\.assets\logo.png
    debug Include for deployment:  {P}site\.assets\img\icon.png
    verbose Exclude from deployment: {P}bin\shop.pdb
    debug Exclude from deployment: {P}settings.ini
    debug Include for deployment:  {P}bin\shop.dll
    debug Exclude from deployment: {P}bin\shop.pdb
    debug Include for deployment:  {P}docs\api\
    debug Include for deployment:  {P}docs\guide.txt
    debug Include for deployment:  {P}docs\api\ref.txt
    debug Include for deployment:  {P}service\run.cmd
    debug Include for deployment:  {P}service\service.cfg
    debug Include for deployment:  {P}bin\shop.dll
    out Cleanup reference location for publishing process
    out Copying all files to reference location for publishing process
    verbose Up to date {P}.deploy\default\web\site\index.html from .\site\index.html
    verbose Up to date {P}.deploy\default\web\site\app.js from .\site\app.js
    verbose Up to date {P}.deploy\default\web\site\.assets\img\ from .\site\.assets\img\
    verbose Up to date {P}.deploy\default\web\site\.assets\logo.png from .\site\.assets\logo.png
    verbose Up to date {P}.deploy\default\web\site\.assets\img\icon.png from .\site\.assets\img\icon.png
    verbose Up to date {P}.deploy\default\web\bin\shop.dll from .\bin\shop.dll
    verbose Up to date {P}.deploy\default\web\docs\api\ from .\docs\api\
    verbose Up to date {P}.deploy\default\web\docs\guide.txt from .\docs\guide.txt
    verbose Up to date {P}.deploy\default\web\docs\api\ref.txt from .\docs\api\ref.txt
    verbose Up to date {P}.deploy\default\server\service\run.cmd from .\service\run.cmd
    verbose Up to date {P}.deploy\default\server\service\service.cfg from .\service\service.cfg
    verbose Up to date {P}.deploy\default\server\bin\shop.dll from .\bin\shop.dll
)";

/// After site\index.html changed and site\app.js and service\run.cmd were deleted.
/// The run after one source changed and two were deleted: the unchanged run
/// without what the deleted sources gave it, their published copies deleted
/// by the cleanup, and the changed file copied instead of up to date.
std::string RunAfterChanges() {
  std::vector<std::string> lines;
  std::string line;
  // Splits the text at each newline and decides about a line once it is complete. The raw string
  // begins with a newline, so the first line is empty and is kept, which leaves the result in the
  // same shape as the other transcripts.
  for (const char c : std::string(kUnchangedRun)) {
    if (c != '\n') {
      line += c;
      continue;
    }
    // The deleted sources are neither found nor up to date; their published
    // copies are still found in the destination.
    const bool gone = line.find("{P}site\\app.js") != std::string::npos ||
                      line.find("{P}service\\run.cmd") != std::string::npos ||
                      line.find("from .\\site\\app.js") != std::string::npos ||
                      line.find("from .\\service\\run.cmd") != std::string::npos;
    // Drops three lines for each deleted source: found, included and up to date. The
    // "{P}site\app.js" pattern leaves "{P}.deploy\default\web\site\app.js" alone because there {P}
    // is followed by .deploy, so the existing line for the published copy stays.
    if (!gone) lines.push_back(line);
    // The deletions belong right after the cleanup heading and before the copying one, web before
    // server, in the order in which the platforms are listed.
    if (line == "    out Cleanup reference location for publishing process") {
      lines.push_back("    verbose Delete {P}.deploy\\default\\web\\site\\app.js");
      lines.push_back("    verbose Delete {P}.deploy\\default\\server\\service\\run.cmd");
    }
    // Replacing lines.back() is right only because this line was pushed just above: index.html
    // matches none of the patterns for deleted sources. The blank that ends the prefix ties the
    // match to the whole file name.
    if (line.starts_with("    verbose Up to date {P}.deploy\\default\\web\\site\\index.html ")) {
      // Cuts the 22 characters of "    verbose Up to date" and keeps the rest from the blank
      // before {P}, giving "    verbose Copy {P}.deploy\default\web\site\index.html from
      // .\site\index.html".
      lines.back() = "    verbose Copy" + line.substr(std::string("    verbose Up to date").size());
    }
    line.clear();
  }
  // Every kept line gets its newline back. What follows the last newline of the source text, here
  // nothing, is still in line and is appended as it is.
  std::string text;
  for (const std::string& kept : lines) text += kept + "\n";
  return text + line;
}

const std::vector<std::string> kPublishedTree = {
    ".deploy\\",
    ".deploy\\default.lock",
    ".deploy\\default\\",
    ".deploy\\default\\server\\",
    ".deploy\\default\\server\\bin\\",
    ".deploy\\default\\server\\bin\\shop.dll",
    ".deploy\\default\\server\\service\\",
    ".deploy\\default\\server\\service\\run.cmd",
    ".deploy\\default\\server\\service\\service.cfg",
    ".deploy\\default\\web\\",
    ".deploy\\default\\web\\bin\\",
    ".deploy\\default\\web\\bin\\shop.dll",
    ".deploy\\default\\web\\docs\\",
    ".deploy\\default\\web\\docs\\api\\",
    ".deploy\\default\\web\\docs\\api\\ref.txt",
    ".deploy\\default\\web\\docs\\guide.txt",
    ".deploy\\default\\web\\settings.ini",
    ".deploy\\default\\web\\site\\",
    ".deploy\\default\\web\\site\\.assets\\",
    ".deploy\\default\\web\\site\\.assets\\img\\",
    ".deploy\\default\\web\\site\\.assets\\img\\icon.png",
    ".deploy\\default\\web\\site\\.assets\\logo.png",
    ".deploy\\default\\web\\site\\app.js",
    ".deploy\\default\\web\\site\\index.html",
};

// Builds the same project and model anew for each test, since GoogleTest creates one fixture
// object per test. A test that needs an earlier run must therefore publish it itself.
class PublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp() keeps the test body from running. That matters here because
    // the entry points are null when loading failed, and calling through them would crash.
    ASSERT_TRUE(HostLibrary::Get().loaded()) << HostLibrary::Get().error();
    ASSERT_TRUE(project.folder().valid());
    ASSERT_TRUE(project.write("Shop.proj", "project"));
    ASSERT_TRUE(project.write("shop.deploy", kDeployFile));
    // service\sub\deep.txt is the counterexample for deploy="all": it exists on disk yet appears
    // in no transcript, which shows that the rule takes the files directly in the target's folder
    // and does not descend.
    for (const char* name :
         {"site\\index.html", "site\\app.js", "site\\debug.js", "site\\.assets\\logo.png",
          "site\\.assets\\img\\icon.png", "bin\\shop.dll", "bin\\shop.pdb", "docs\\guide.txt",
          "docs\\api\\ref.txt", "settings.ini", "service\\run.cmd", "service\\service.cfg",
          "service\\sub\\deep.txt"}) {
      ASSERT_TRUE(project.write(name, ContentOf(name)));
    }
    // Source files relative to the target's base folder, build results
    // relative to the project folder, as a host lists them.
    model.targets["site"] = {project.hostPath("site\\"), {"index.html", "app.js", "debug.js"}, {}};
    model.targets["lib"] = {
        project.hostDir(), {}, {HostText("bin\\shop.dll"), HostText("bin\\shop.pdb")}};
    // Both lists stay empty: the files of this target are found on disk, so deleting one there is
    // enough to make it disappear from the next run.
    model.targets["service"] = {project.hostPath("service\\"), {}, {}};
  }

  // The content carries the file's own path, so a copy taken from the wrong source shows up in a
  // comparison.
  static std::string ContentOf(const std::string& name) { return "content of " + name; }

  /// The entries below .deploy.
  std::vector<std::string> publishedTree() const {
    std::vector<std::string> tree;
    for (const std::string& entry : project.folder().listTree()) {
      // Keeps entries that start with the folder name, including ".deploy\" itself. The project's
      // shop.deploy does not match, as the prefix has to stand at position 0.
      if (entry.rfind(".deploy\\", 0) == 0) tree.push_back(entry);
    }
    return tree;
  }

  // Clears the recorded lines first, so a transcript covers only the latest run even when a test
  // publishes several times.
  int publish() {
    printer.clear();
    return Publish(project, "Shop.proj", model, printer);
  }

  FixtureProject project;
  FixtureModel model;
  RecordingPrinter printer;
};

TEST_F(PublishTest, FirstRunPublishesWhatEveryRuleSelects) {
  ASSERT_EQ(1, publish());
  EXPECT_TRANSCRIPT(printer, project, kFirstRun);
  EXPECT_EQ(kPublishedTree, publishedTree());
  EXPECT_EQ(ContentOf("bin\\shop.dll"),
            project.folder().readFile(".deploy\\default\\web\\bin\\shop.dll"));
  EXPECT_EQ(ContentOf("site\\.assets\\img\\icon.png"),
            project.folder().readFile(".deploy\\default\\web\\site\\.assets\\img\\icon.png"));
  // Base folders are asked for all targets before any file list. After that only the list a rule
  // needs is requested: sources for all-files, build results for build-result, and none for the
  // "all" target.
  EXPECT_EQ(std::vector<std::string>(
                {"base site", "base lib", "base service", "sources site", "build lib"}),
            model.queries);
}

TEST_F(PublishTest, SecondRunCopiesNothing) {
  ASSERT_EQ(1, publish());
  // A destination file whose time equals its source's is up to date: a copy
  // would bring the source's content back.
  const std::string copy = ".deploy\\default\\server\\service\\run.cmd";
  // Write first, then set the time, because writing gives the file a new one. The 4 bytes of
  // "kept" against the 26 of the source also show that a difference in size does not trigger a
  // copy.
  ASSERT_TRUE(project.write(copy, "kept"));
  ASSERT_TRUE(project.folder().copyWriteTime("service\\run.cmd", copy));

  ASSERT_EQ(1, publish());
  EXPECT_TRANSCRIPT(printer, project, kUnchangedRun);
  EXPECT_EQ(kPublishedTree, publishedTree());
  EXPECT_EQ("kept", project.folder().readFile(copy));
}

TEST_F(PublishTest, ChangedAndDeletedSourcesReachTheDestination) {
  ASSERT_EQ(1, publish());
  ASSERT_TRUE(project.write("site\\index.html", "new index"));
  // Equal times count as up to date, so the new content alone would not be enough to get the file
  // copied. Setting the time explicitly keeps the result independent of how soon the rewrite
  // follows the first run.
  ASSERT_TRUE(project.folder().setWriteTime("site\\index.html", std::chrono::seconds(5)));
  ASSERT_EQ(0, std::remove(project.hostPath("site\\app.js").c_str()));
  ASSERT_EQ(0, std::remove(project.hostPath("service\\run.cmd").c_str()));
  // The host names the source files of site, so app.js has to leave this list as well as the disk.
  // debug.js stays, since the transcript still expects it to be found and then excluded.
  model.targets["site"].sourceFiles = {"index.html", "debug.js"};

  ASSERT_EQ(1, publish());
  EXPECT_TRANSCRIPT(printer, project, RunAfterChanges());
  std::vector<std::string> tree = kPublishedTree;
  // Only the two files go; their folders remain in the expected tree because each still holds
  // another published file.
  std::erase(tree, ".deploy\\default\\web\\site\\app.js");
  std::erase(tree, ".deploy\\default\\server\\service\\run.cmd");
  EXPECT_EQ(tree, publishedTree());
  EXPECT_EQ("new index", project.folder().readFile(".deploy\\default\\web\\site\\index.html"));
}

}  // namespace
}  // namespace e2e
