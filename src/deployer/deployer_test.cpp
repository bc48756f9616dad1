/*
 * Tests the deploy file's name and reading, the folder name rule, the class-level printer, the
 * making of destination folders, and prepare, finalize and run. Most cases work on real temporary
 * folders; a fault-injecting file system supplies chosen error codes, and an in-memory one
 * supplies folder attributes. Printed lines are recorded and compared as whole lines where their
 * text is predictable. The last part publishes two projects, one run started from inside the other
 * through a project model callback, and compares what each printed with the same run done alone.
 */
#include "deployer/deployer_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "deployer/folder_name.h"
#include "destination/pipeline_test_support.h"
#include "files/memory_file_system_test_support.h"
#include "messages/recording_printer_test_support.h"
#include "platform/file_system.h"
#include "platform/host_objects.h"
#include "platform/native_path.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "platform/testing/temp_folder.h"
#include "platform/xml/xml_node.h"
#include "target/publish_context.h"

namespace deploycore {
namespace {

using platform::testing::FaultInjectingFileSystem;
using platform::testing::FileOperation;
using platform::testing::TempFolder;

/// A host printer for one test that records what reaches it, each line as
/// "<level> <text>" without its line end.
class RecordedLines {
 public:
  /// The library's printer that prints to it.
  StdOutPrinter& printer() { return _Printer.printer(); }
  // A line that reaches the host without its "\r\n" fails the test that reads it, so expected
  // texts can leave the line end out and still have it checked.
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    for (const auto& [level, text] : _Printer.lines()) {
      // A copy, so the record keeps its line end and can be read again.
      std::string line = text;
      EXPECT_TRUE(line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") << line;
      line.resize(line.size() - 2);
      lines.push_back(level + " " + line);
    }
    return lines;
  }
  void clear() { _Printer.clear(); }

 private:
  testing_support::RecordingPrinter _Printer;
};

/// A printer for calls whose lines a test does not look at.
StdOutPrinter& Dropped() {
  // Built on first use and shared by the tests that call it. It has no host printer behind it, so
  // its lines go nowhere.
  static StdOutPrinter dropped(nullptr);
  return dropped;
}

/// Expected lines written with library paths, as the host receives them.
std::vector<std::string> HostLines(std::vector<std::string> lines) {
  // The whole line is converted, not just the path in it, so an expected line must hold nothing
  // but the path that the conversion would alter.
  for (std::string& line : lines) line = platform::ToHostText(line);
  return lines;
}

TEST(DeployFilePath, NameComesFromTheProjectFileAndConfiguration) {
  struct Case {
    const char* projectFile;
    const char* configuration;
    const char* expected;
  };
  // "My.Shop.proj" loses just its last extension and "Makefile" has none to lose. A configuration
  // of a blank and a tab counts as empty, so no ".", blank or tab gets into the name.
  const Case cases[] = {
      {"Shop.Main", "", "C:\\Work\\Shop\\shop.deploy"},
      {"Shop.Main", "release", "C:\\Work\\Shop\\shop.release.deploy"},
      {"SHOP.PROJ", "", "C:\\Work\\Shop\\shop.deploy"},
      {"My.Shop.proj", "", "C:\\Work\\Shop\\my.shop.deploy"},
      {"Makefile", "", "C:\\Work\\Shop\\makefile.deploy"},
      {"Shop.proj", " \t", "C:\\Work\\Shop\\shop.deploy"},
      // The configuration goes in as passed; run lowers it first.
      {"Shop.proj", "Release", "C:\\Work\\Shop\\shop.Release.deploy"},
  };
  for (const Case& c : cases) {
    // The row's inputs are added to the message, since the line number is the same for each row.
    EXPECT_EQ(c.expected,
              Deployer::calcDeployFilePath("C:\\Work\\Shop\\", c.projectFile, c.configuration))
        << c.projectFile << " / " << c.configuration;
  }
}

TEST(FolderName, OnlyNamesThatStayOneFolderBelowDotDeploy) {
  // A leading blank or leading dots are fine: "..x" is an ordinary name, while ".." alone is the
  // parent folder.
  for (const char* usable : {"win32", "Web Site", " lead", "a.b", "x64-debug", "..x", "rel_1"}) {
    EXPECT_TRUE(IsUsableFolderName(usable)) << usable;
  }
  // Separators and drive forms such as "c:x" lead to another place, and Windows drops trailing
  // dots and blanks, so "shop." would end up as the folder shop. The literal with \x01 is split in
  // two because a hex escape takes all the hex digits that follow: "\x01b" would be the single
  // character 0x1B.
  for (const char* unusable : {"",
                               " ",
                               "\t",
                               ".",
                               "..",
                               "a\\b",
                               "..\\..\\x",
                               "a/b",
                               "/",
                               "C:",
                               "c:x",
                               "a<b",
                               "a>b",
                               "a\"b",
                               "a|b",
                               "a?",
                               "a*",
                               "shop...",
                               "shop.",
                               "shop ",
                               "a\x01"
                               "b",
                               "tab\there"}) {
    EXPECT_FALSE(IsUsableFolderName(unusable)) << unusable;
  }
}

TEST(DeployerPrinter, EachNewPrinterForwardsToTheHostPrinterOfItsMaking) {
  testing_support::RecordingPrinter one;
  testing_support::RecordingPrinter two;

  Deployer::setPrinter(one.host());
  ASSERT_NE(nullptr, Deployer::getPrinter());
  EXPECT_EQ(Deployer::getPrinter(), Deployer::Printer().get());
  // The shared pointer keeps the first printer alive after the next setPrinter replaces it; the
  // raw pointer from getPrinter would not.
  const std::shared_ptr<StdOutPrinter> kept = Deployer::Printer();
  Deployer::setPrinter(two.host());
  kept->outLine("a");
  Deployer::Printer()->debugLine("b");
  // A null host printer is allowed: the new printer takes lines and drops them. It also leaves no
  // class-level printer that forwards to this test's recorders.
  Deployer::setPrinter(nullptr);
  Deployer::Printer()->outLine("dropped");

  // "a" was printed after the second setPrinter and still arrives here, because a printer stays
  // with the host printer it was made with. "dropped" shows up in neither record.
  EXPECT_EQ(one.lines(), std::vector{testing_support::Line("out", "a")});
  EXPECT_EQ(two.lines(), std::vector{testing_support::Line("debug", "b")});
}

// GoogleTest makes a new fixture object for each test, so neither folders nor printed lines carry
// over from one test to the next.
class DestinationFolderTest : public ::testing::Test {
 protected:
  // Its path() ends with a separator, which is why the tests append ".deploy" to it directly.
  TempFolder folder;
  RecordedLines printed;
};

TEST_F(DestinationFolderTest, CreatesTheMissingLevelsAndReportsEach) {
  // The first level is there beforehand, so just the two levels below it may be reported, the
  // outer one first.
  ASSERT_TRUE(folder.makeFolder(".deploy"));
  const auto destination = Deployer::ensureDestinationFolder(
      platform::NativeFileSystem(), printed.printer(), folder.path(), "release", "win32");
  ASSERT_TRUE(destination);
  EXPECT_EQ(folder.path() + ".deploy\\release\\win32", *destination);
  // The letters must be exactly "D": a folder with no other attribute shown.
  EXPECT_EQ("D", platform::NativeFileSystem().attributes(*destination).letters());
  EXPECT_EQ(HostLines({
                "verbose Create directory " + folder.path() + ".deploy\\release.",
                "verbose Create directory " + folder.path() + ".deploy\\release\\win32.",
            }),
            printed.lines());
}

// A blank and an empty configuration must lead to the same folder. The first call makes .deploy,
// default and x64, one line each, which are the three lines counted at the end.
TEST_F(DestinationFolderTest, BlankConfigurationIsTheDefaultFolder) {
  EXPECT_EQ(folder.path() + ".deploy\\default\\x64",
            Deployer::ensureDestinationFolder(platform::NativeFileSystem(), printed.printer(),
                                              folder.path(), " ", "x64"));
  EXPECT_EQ(folder.path() + ".deploy\\default\\x64",
            Deployer::ensureDestinationFolder(platform::NativeFileSystem(), printed.printer(),
                                              folder.path(), "", "x64"));
  EXPECT_EQ(3u, printed.lines().size());  // the second call finds every level
}

TEST_F(DestinationFolderTest, AbsentPlatformNameTouchesNothing) {
  // No fault is set; the wrapper serves as a call log. An empty log shows that the name is checked
  // before the file system is asked anything, even for attributes.
  FaultInjectingFileSystem recorder(platform::NativeFileSystem());
  EXPECT_EQ(std::nullopt, Deployer::ensureDestinationFolder(recorder, printed.printer(),
                                                            folder.path(), "", std::nullopt));
  EXPECT_TRUE(recorder.calls().empty());
  EXPECT_TRUE(printed.lines().empty());
}

TEST_F(DestinationFolderTest, FailedCreationIsReportedWithTheSystemError) {
  FaultInjectingFileSystem faults(platform::NativeFileSystem());
  // The fault hits the second of three levels. The level above it is really made and reported, and
  // web is never tried, so no line names it.
  faults.failOn(FileOperation::CreateDirectory, folder.path() + ".deploy\\default", 5);
  EXPECT_EQ(std::nullopt,
            Deployer::ensureDestinationFolder(faults, printed.printer(), folder.path(), "", "web"));
  // The error text is taken from the file system instead of being spelled out, as its wording
  // depends on the system.
  EXPECT_EQ(HostLines({
                "verbose Create directory " + folder.path() + ".deploy.",
                "out Error 5 when creating the directory " + folder.path() +
                    ".deploy\\default. Error message: " + faults.errorText(5),
            }),
            printed.lines());
  EXPECT_FALSE(folder.exists(".deploy\\default"));
}

TEST_F(DestinationFolderTest, SomethingElseThanAPlainFolderCountsAsMissing) {
  // With a file of that name in place, the folder is still tried for, and the system's refusal is
  // what gets reported. The test does not fix the error number, so it checks the line's start and
  // the part after the number.
  ASSERT_TRUE(folder.writeFile("taken", "a file"));
  EXPECT_FALSE(Deployer::createNonExistingFolder(platform::NativeFileSystem(), printed.printer(),
                                                 folder.pathOf("taken")));
  ASSERT_EQ(1u, printed.lines().size());
  // With start position 0, rfind can match at index 0 and nowhere else, which makes this a test
  // for how the line begins.
  EXPECT_EQ(0u, printed.lines()[0].rfind("out Error ", 0)) << printed.lines()[0];
  EXPECT_NE(std::string::npos, printed.lines()[0].find(platform::ToHostText(
                                   " when creating the directory " + folder.pathOf("taken"))));
}

TEST_F(DestinationFolderTest, AnyFolderCountsAsThereAndALinkOnlyWhereAccepted) {
  using Linked = Deployer::LinkedFolder;
  // Extra letters beside D do not matter, but L does: a folder with L counts as there just where
  // links are accepted. Accepting links does not let a plain file ("A") or a missing entry ("")
  // pass.
  const struct {
    const char* attr;
    Linked linked;
    bool there;
  } cases[] = {
      {"D", Linked::Refused, true},   {"DR", Linked::Refused, true},
      {"DH", Linked::Refused, true},  {"DRHS", Linked::Refused, true},
      {"DL", Linked::Refused, false}, {"DRL", Linked::Refused, false},
      {"DL", Linked::Accepted, true}, {"DRL", Linked::Accepted, true},
      {"A", Linked::Accepted, false}, {"", Linked::Accepted, false},
  };
  for (const auto& c : cases) {
    // A new disk for each row, so no folder is left over from the row before.
    testing::MemoryFileSystem disk;  // makes no folder: what is not there fails
    if (*c.attr != '\0') disk.addFolder("C:\\proj\\.deploy", c.attr);
    printed.clear();
    EXPECT_EQ(c.there, Deployer::createNonExistingFolder(disk, printed.printer(),
                                                         "C:\\proj\\.deploy", c.linked))
        << c.attr;
    // Each refused row must print something and each accepted row nothing. The clear above is
    // needed because all rows share one recorder.
    EXPECT_EQ(c.there, printed.lines().empty()) << c.attr;
  }
}

TEST_F(DestinationFolderTest, ExistingFolderIsNotReported) {
  ASSERT_TRUE(folder.makeFolder("there"));
  EXPECT_TRUE(Deployer::createNonExistingFolder(platform::NativeFileSystem(), printed.printer(),
                                                folder.pathOf("there")));
  EXPECT_TRUE(printed.lines().empty());
}

TEST(ReadDeployFile, ReportsWhyItCannotBeUsed) {
  TempFolder folder;
  // Platform is never closed, so the read succeeds and the parser fails.
  ASSERT_TRUE(folder.writeFile("bad.deploy", "<Deploy><Platform></Deploy>"));
  std::string error;
  EXPECT_EQ(nullptr, Deployer::readDeployFile(platform::NativeFileSystem(),
                                              folder.pathOf("bad.deploy"), &error));
  EXPECT_FALSE(error.empty());
  // Without an error text to fill, the same failure must still end in nullptr, not in a write
  // through the null pointer.
  EXPECT_EQ(nullptr,
            Deployer::readDeployFile(platform::NativeFileSystem(), folder.pathOf("bad.deploy")));

  // This content is valid, so the failure below can come from the read alone, and the reason must
  // be the system's text for that code. An empty Deploy is enough here: missing platforms are
  // judged later, in run.
  ASSERT_TRUE(folder.writeFile("good.deploy", "<Deploy/>"));
  FaultInjectingFileSystem faults(platform::NativeFileSystem());
  faults.failOn(FileOperation::ReadFile, folder.pathOf("good.deploy"), 32);
  error.clear();
  EXPECT_EQ(nullptr, Deployer::readDeployFile(faults, folder.pathOf("good.deploy"), &error));
  EXPECT_EQ(faults.errorText(32), error);
  // With the fault gone the same file parses, which shows that the fault was the cause.
  faults.clearFaults();
  EXPECT_NE(nullptr, Deployer::readDeployFile(faults, folder.pathOf("good.deploy"), &error));
}

TEST(TargetNames, EveryTargetOfEveryPlatformInDocumentOrder) {
  TempFolder folder;
  // Mixes letter case in element and attribute names, puts a target under an element that is no
  // platform, and has a platform without targets.
  ASSERT_TRUE(folder.writeFile("shop.deploy", R"(<deploy>
      <platform name="a"><Target name="web"/><TARGET deploy="all"/></platform>
      <Other><Target name="ignored"/></Other>
      <Platform name="b"/>
      <Platform name="c"><Target Name="web"/><Target name="api"/></Platform>
    </deploy>)"));
  // The second entry is the target without a name, kept as absent. "web" appears twice, once for
  // platform a and once for c; b and Other add nothing.
  EXPECT_EQ(std::vector<std::optional<std::string>>({"web", std::nullopt, "web", "api"}),
            Deployer::getTargetNames(platform::NativeFileSystem(), folder.path(), "Shop.proj", ""));
  // A configuration without a file of its own gives no names; shop.deploy is not used in its
  // place.
  EXPECT_TRUE(
      Deployer::getTargetNames(platform::NativeFileSystem(), folder.path(), "Shop.proj", "release")
          .empty());

  ASSERT_TRUE(folder.writeFile("broken.deploy", "<Deploy><Platform name='a'><Target name='x'>"));
  EXPECT_TRUE(
      Deployer::getTargetNames(platform::NativeFileSystem(), folder.path(), "Broken.proj", "")
          .empty());
  // Well-formed XML whose root is not Deploy gives an empty list too, although a target lies at
  // the usual depth.
  ASSERT_TRUE(folder.writeFile("other.deploy",
                               "<Publish><Platform><Target name='x'/></Platform></Publish>"));
  EXPECT_TRUE(
      Deployer::getTargetNames(platform::NativeFileSystem(), folder.path(), "Other.proj", "")
          .empty());
}

/// Answers per target name; records every name asked for.
class Host : public platform::DeploymentHost {
 public:
  bool prepareDeployment(const std::optional<std::string>& target) override {
    return answer("prepare ", target);
  }
  bool finalizeDeployment(const std::optional<std::string>& target) override {
    return answer("finalize ", target);
  }
  std::vector<std::string> asked;
  // The one name to answer false for; absent refuses nothing.
  std::optional<std::string> refuse;

 private:
  bool answer(const std::string& what, const std::optional<std::string>& target) {
    // Recorded before the answer is worked out, so a refused name is in the list as well.
    asked.push_back(what + target.value_or("(absent)"));
    // The second half matters when both are absent: they compare equal, yet nothing is to be
    // refused. With refuse "web", the target "web" gives false, while "api" and a target without a
    // name give true.
    return target != refuse || !refuse;
  }
};

TEST(PrepareAndFinalize, HandEveryTargetNameToTheHostUntilOneFails) {
  TempFolder folder;
  ASSERT_TRUE(folder.writeFile("shop.release.deploy", R"(<Deploy>
      <Platform name="a"><Target name="web"/><Target/></Platform>
      <Platform name="b"><Target name="web"/><Target name="api"/></Platform>
    </Deploy>)"));
  Host host;
  // The configuration names the deploy file in lower case, as in run.
  EXPECT_TRUE(Deployer::prepare(platform::NativeFileSystem(), Dropped(), folder.path(), "Shop.proj",
                                &host, "Release"));
  // One call per target, not per distinct name, and the target without a name is handed on as
  // absent.
  EXPECT_EQ(
      std::vector<std::string>({"prepare web", "prepare (absent)", "prepare web", "prepare api"}),
      host.asked);

  host.asked.clear();
  host.refuse = "web";
  EXPECT_FALSE(Deployer::finalize(platform::NativeFileSystem(), Dropped(), folder.path(),
                                  "Shop.proj", &host, "release"));
  // The first answer is false, so the three targets after it are never asked.
  EXPECT_EQ(std::vector<std::string>({"finalize web"}), host.asked);

  host.asked.clear();
  // Nothing to ask counts as success: the list of names is empty and the loop ends without a
  // refusal.
  EXPECT_TRUE(Deployer::prepare(platform::NativeFileSystem(), Dropped(), folder.path(), "Shop.proj",
                                &host, ""));  // no shop.deploy
  // A null host is turned down before the deploy file is looked for, even though one exists for
  // this configuration.
  EXPECT_FALSE(Deployer::prepare(platform::NativeFileSystem(), Dropped(), folder.path(),
                                 "Shop.proj", nullptr, "release"));
  EXPECT_TRUE(host.asked.empty());
}

TEST(PrepareAndFinalize, AConfigurationThatIsNoFolderNameReadsNothing) {
  TempFolder folder;
  // The project lies in proj\; "shop." + "x\..\..\outside" + ".deploy" would
  // lead to outside.deploy beside it.
  ASSERT_TRUE(folder.makeFolder("proj\\shop.x"));
  // The name works out to proj\shop.x\..\..\outside.deploy: the first ".." leads back to proj, the
  // second to the folder above it, where this file lies.
  ASSERT_TRUE(folder.writeFile(
      "outside.deploy", R"(<Deploy><Platform name="a"><Target name="web"/></Platform></Deploy>)"));
  const std::string projectDir = folder.pathOf("proj\\");
  const std::string configuration = "x\\..\\..\\outside";
  // getTargetNames does not check the configuration and reaches the file. So the false answers
  // below come from the check in prepare and finalize, not from a file that could not be found.
  ASSERT_EQ(
      Deployer::getTargetNames(platform::NativeFileSystem(), projectDir, "Shop.proj", configuration)
          .size(),
      1u)
      << "the deploy file lies where the name leads";
  Host host;
  EXPECT_FALSE(Deployer::prepare(platform::NativeFileSystem(), Dropped(), projectDir, "Shop.proj",
                                 &host, configuration));
  EXPECT_FALSE(Deployer::finalize(platform::NativeFileSystem(), Dropped(), projectDir, "Shop.proj",
                                  &host, configuration));
  EXPECT_TRUE(host.asked.empty());
}

}  // namespace
}  // namespace deploycore

namespace deploycore {
namespace {

/// A project model that, when the run asks it for a base folder, first lets
/// `during` do its work: another run in the middle of this one.
class InterruptingModel : public testing_support::TestProjectModel {
 public:
  // Empty by default, in which case the model just answers.
  std::function<void()> during;
  std::optional<std::string> getTargetBaseDirByTarget(
      const std::optional<std::string>& target) override {
    // The exchange empties the member before the function runs, so the work is done once however
    // often the run asks for a base folder.
    if (during) std::exchange(during, nullptr)();
    return TestProjectModel::getTargetBaseDirByTarget(target);
  }
};

/// The projects one\ and two\, each publishing its one file.
void WriteTwoProjects(const TempFolder& folder) {
  for (const std::string project : {"one", "two"}) {
    // A failed ASSERT leaves just this helper, not the test that called it, and is allowed here
    // because the helper returns void.
    ASSERT_TRUE(folder.writeFile(
        project + "\\shop.deploy",
        R"(<Deploy><Platform name="web"><Target name="app" deploy="all"/></Platform></Deploy>)"));
    // The published file is named after its project, one.txt or two.txt, so the two runs print
    // different lines.
    ASSERT_TRUE(folder.writeFile(project + "\\app\\" + project + ".txt", "x"));
  }
}

/// What a printer received, with the folder's path as {F}.
std::vector<std::string> Transcript(const testing_support::RecordingPrinter& printer,
                                    const TempFolder& folder) {
  // Printed lines carry paths in the host's form, so the folder has to be looked for in that form.
  const std::string path = platform::ToHostText(folder.path());
  std::vector<std::string> lines;
  for (auto [level, text] : printer.lines()) {
    // Each test folder has its own path; replacing it makes lines from two folders comparable. The
    // search goes on from the same position, which now holds "{F}", so it moves forward with each
    // replacement and ends.
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at)) {
      text.replace(at, path.size(), "{F}");
    }
    lines.push_back(level + " " + text);
  }
  return lines;
}

bool Publish(const TempFolder& folder, const std::string& project, StdOutPrinter& printer,
             testing_support::TestProjectModel& model) {
  // Both projects use the target name "app", so this entry is overwritten whenever one model
  // serves a second project.
  model.baseDirs["app"] = folder.pathOf(project + "\\app\\");
  const PublishContext context{platform::NativeFileSystem(), printer};
  return Deployer::run(context, folder.pathOf(project + "\\"), "Shop.proj", &model, "");
}

/// Two runs handed two printers, one run inside the other: each printer gets
/// just the transcript its run prints when it runs alone.
TEST(TwoRuns, EachPrintsOnlyToItsOwnPrinter) {
  TempFolder alone;
  WriteTwoProjects(alone);
  testing_support::RecordingPrinter oneAlone;
  testing_support::RecordingPrinter twoAlone;
  testing_support::TestProjectModel model;
  ASSERT_TRUE(Publish(alone, "one", oneAlone.printer(), model));
  ASSERT_TRUE(Publish(alone, "two", twoAlone.printer(), model));
  const std::vector<std::string> expectedOne = Transcript(oneAlone, alone);
  const std::vector<std::string> expectedTwo = Transcript(twoAlone, alone);
  // Without a copied file the comparison below would prove little.
  ASSERT_FALSE(oneAlone.containing("Copy ").empty());
  // If the two transcripts were equal, lines sent to the wrong printer could go unnoticed.
  ASSERT_NE(expectedOne, expectedTwo);

  // A new folder, so both projects are again published for the first time and print the same lines
  // for what they create and copy.
  TempFolder nested;
  WriteTwoProjects(nested);
  testing_support::RecordingPrinter one;
  testing_support::RecordingPrinter two;
  // The inner run needs a model of its own. It sets "app" to two's folder before the outer model
  // has answered, so with a shared model the outer run would be given the wrong base folder.
  testing_support::TestProjectModel twoModel;
  InterruptingModel oneModel;
  bool inner = false;
  // Starts while the outer run is under way and already holds its lock. The lock file lies below
  // each project's own .deploy, so the inner run does not wait for the outer one.
  oneModel.during = [&] { inner = Publish(nested, "two", two.printer(), twoModel); };
  EXPECT_TRUE(Publish(nested, "one", one.printer(), oneModel));
  // Stays false if the callback was never reached, so this also shows that the runs really were
  // nested.
  EXPECT_TRUE(inner);
  EXPECT_EQ(Transcript(one, nested), expectedOne);
  EXPECT_EQ(Transcript(two, nested), expectedTwo);
}

}  // namespace
}  // namespace deploycore
