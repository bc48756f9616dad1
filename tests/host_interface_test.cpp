// The host's side of the C interface: prepare and finalize with the host
// object, platforms sharing a destination folder over repeated runs, and the
// adapters over the host's project model.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "host_library.h"
#include "test_host.h"

namespace e2e {
namespace {

// The table of functions the library offers its host. The pointer is dereferenced without a check,
// so this may be used only after SetUp has found the library loaded.
const DeployerClass& Deployer() { return *HostLibrary::Get().deployer(); }

// Only Shop.proj is written here; deploy files and sources belong to the tests. Tests that call
// Deployer() directly register the printer themselves and set it back to null before they end,
// because the library keeps a pointer to it and the printer is destroyed with the fixture.
class HostInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HostLibrary::Get().loaded()) << HostLibrary::Get().error();
    ASSERT_TRUE(project.folder().valid());
    ASSERT_TRUE(project.write("Shop.proj", "project"));
  }

  FixtureProject project;
  RecordingPrinter printer;
};

// Names are handed over in the order of the deploy file, platform by platform. A name used twice
// is handed over twice, and a target without a name arrives as a null pointer, which the host
// records as "(null)". Neither call checks the targets the way a run does.
TEST_F(HostInterfaceTest, PrepareAndFinalizeHandEveryTargetNameToTheHost) {
  ASSERT_TRUE(project.write("shop.release.deploy", R"(<Deploy>
      <Platform name="a"><Target name="web"/><Target deploy="all"/></Platform>
      <Platform name="b"><Target name="web"/><Target name="api"/></Platform>
    </Deploy>)"));
  FixtureHost host;
  HostLibrary::Get().setPrinter(printer.get());
  const std::string dir = project.hostDir();

  // RELEASE finds shop.release.deploy, so prepare lowers the letter case of the configuration just
  // as a run does.
  EXPECT_EQ(1, Deployer().prepare(dir.c_str(), "Shop.proj", host.get(), "RELEASE"));
  EXPECT_EQ(std::vector<std::string>({"web", "(null)", "web", "api"}), host.prepared);
  // From here on the host answers web with a failure. Finalize must stop at the first refusal and
  // return 0, so neither the second web nor api reaches the host.
  host.refuse = "web";
  EXPECT_EQ(0, Deployer().finalize(dir.c_str(), "Shop.proj", host.get(), "release"));
  EXPECT_EQ(std::vector<std::string>({"web"}), host.finalized);
  // No deploy file for the default configuration: nothing to hand over.
  EXPECT_EQ(1, Deployer().prepare(dir.c_str(), "Shop.proj", host.get(), nullptr));
  // Still the four names from the first call: without a deploy file prepare succeeds and hands
  // over nothing.
  EXPECT_EQ(4u, host.prepared.size());

  // A missing host object, or one without the callback that is needed, gives 0 instead of a call
  // through a null pointer. The count of finalized names stays at 1, which shows that the host was
  // not reached.
  EXPECT_EQ(0, Deployer().prepare(dir.c_str(), "Shop.proj", nullptr, "release"));
  EXPECT_EQ(0, Deployer().finalize(dir.c_str(), "Shop.proj", nullptr, "release"));
  DeployerHost withoutFinalize = *host.get();
  withoutFinalize.finalizeDeployment = nullptr;
  EXPECT_EQ(0, Deployer().finalize(dir.c_str(), "Shop.proj", &withoutFinalize, "release"));
  EXPECT_EQ(1u, host.finalized.size());

  HostLibrary::Get().setPrinter(nullptr);
  // The printer was registered during the calls above, so this shows that prepare and finalize
  // printed nothing, not even for the refusals.
  EXPECT_TRUE(printer.transcript().empty());
  EXPECT_FALSE(project.folder().exists(".deploy"));
}

/// Platforms whose names differ only in letter case: one folder on Windows,
/// cleaned as one; two where letter case keeps names apart, each cleaned
/// against its own plan (what only the other plans goes too).
TEST_F(HostInterfaceTest, PlatformsNamedAlikeButForLetterCaseAreCleanedByTheirOwnPlans) {
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy>
      <Platform name="site"><Target name="app" deploy="all"/></Platform>
      <Platform name="Site"><Target name="lib" deploy="all"/></Platform>
    </Deploy>)"));
  ASSERT_TRUE(project.write("app\\app.exe", "exe"));
  ASSERT_TRUE(project.write("lib\\lib.dll", "dll"));
  // On Windows this and the next line write the same file. Where letter case counts they make two
  // folders, each with a stale file of its own.
  ASSERT_TRUE(project.write(".deploy\\default\\site\\stale.txt", "stale"));
  ASSERT_TRUE(project.write(".deploy\\default\\Site\\stale.txt", "stale"));
  // Stale in each folder, though the other platform plans it.
  ASSERT_TRUE(project.write(".deploy\\default\\site\\lib\\lib.dll", "stale"));
  // Each folder gets the file that the other platform plans. A cleanup that checked against the
  // plans of both platforms would wrongly keep it.
  ASSERT_TRUE(project.write(".deploy\\default\\Site\\app\\app.exe", "stale"));
  FixtureModel model;
  model.targets["app"] = {project.hostPath("app\\"), {}, {}};
  model.targets["lib"] = {project.hostPath("lib\\"), {}, {}};
  // The second run starts from what the first one published, and must neither delete that nor
  // bring a stale file back.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(1, Publish(project, "Shop.proj", model, printer));
    const platform::testing::TempFolder& folder = project.folder();
    EXPECT_FALSE(folder.exists(".deploy\\default\\site\\stale.txt"));
    EXPECT_FALSE(folder.exists(".deploy\\default\\Site\\stale.txt"));
    EXPECT_TRUE(folder.exists(".deploy\\default\\site\\app\\app.exe"));
    EXPECT_TRUE(folder.exists(".deploy\\default\\Site\\lib\\lib.dll"));
#if !defined(_WIN32)
    // On Windows both platforms share one folder, where lib and app are both planned and have to
    // exist. Their absence can be expected only where the folders are separate.
    EXPECT_FALSE(folder.exists(".deploy\\default\\site\\lib"));
    EXPECT_FALSE(folder.exists(".deploy\\default\\Site\\app"));
#endif
  }
}

/// Two platforms of one name publish into one folder: neither cleanup may
/// delete what the other one deploys, run after run.
TEST_F(HostInterfaceTest, SameNamedPlatformsKeepEachOthersFiles) {
  // Both platforms are named web, but each plans only its own target. A cleanup by one plan alone
  // would delete the other platform's file on each run.
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy>
      <Platform name="web"><Target name="app" deploy="all"/></Platform>
      <Platform name="web"><Target name="lib" deploy="all"/></Platform>
    </Deploy>)"));
  ASSERT_TRUE(project.write("app\\app.exe", "exe"));
  ASSERT_TRUE(project.write("lib\\lib.dll", "dll"));
  ASSERT_TRUE(project.write(".deploy\\default\\web\\stale.txt", "stale"));
  FixtureModel model;
  model.targets["app"] = {project.hostPath("app\\"), {}, {}};
  model.targets["lib"] = {project.hostPath("lib\\"), {}, {}};

  // Only stale.txt is deleted, and that before the first copy. The platform's folder exists
  // already because of the stale file, so no "Create directory" line appears at verbose level.
  ASSERT_EQ(1, Publish(project, "Shop.proj", model, printer));
  EXPECT_EQ(HostLines({
                "verbose Delete " + project.dir() + ".deploy\\default\\web\\stale.txt",
                "verbose Copy " + project.dir() +
                    ".deploy\\default\\web\\app\\app.exe from .\\app\\app.exe",
                "verbose Copy " + project.dir() +
                    ".deploy\\default\\web\\lib\\lib.dll from .\\lib\\lib.dll",
            }),
            printer.linesOf("verbose"));
  // From the second run on, both files are in place. Each platform scans the shared folder for
  // itself, so the four "Rule existing found" lines appear twice. Neither file is then deleted,
  // and both are up to date.
  for (int run = 2; run <= 3; ++run) {
    SCOPED_TRACE(run);
    printer.clear();
    ASSERT_EQ(1, Publish(project, "Shop.proj", model, printer));
    EXPECT_TRANSCRIPT(printer, project, R"(
        out ----- Publish started: Project: Shop.proj, Configuration: default ------
        debug Verifies {P}shop.deploy.
        debug Rule existing found {P}.deploy\default\web\app\
        debug Rule existing found {P}.deploy\default\web\lib\
        debug Rule existing found {P}.deploy\default\web\app\app.exe
        debug Rule existing found {P}.deploy\default\web\lib\lib.dll
        debug Rule existing found {P}.deploy\default\web\app\
        debug Rule existing found {P}.deploy\default\web\lib\
        debug Rule existing found {P}.deploy\default\web\app\app.exe
        debug Rule existing found {P}.deploy\default\web\lib\lib.dll
        debug Applies configuration.
        debug Collects files.
        debug Rule default found {P}app\app.exe
        debug Rule default found {P}lib\lib.dll
        debug Plan execution.
        debug Include for deployment:  {P}app\app.exe
        debug Include for deployment:  {P}lib\lib.dll
        out Cleanup reference location for publishing process
        out Copying all files to reference location for publishing process
        verbose Up to date {P}.deploy\default\web\app\app.exe from .\app\app.exe
        verbose Up to date {P}.deploy\default\web\lib\lib.dll from .\lib\lib.dll
    )");
    EXPECT_EQ("exe", project.folder().readFile(".deploy\\default\\web\\app\\app.exe"));
    EXPECT_EQ("dll", project.folder().readFile(".deploy\\default\\web\\lib\\lib.dll"));
  }
}

/// A pattern that takes in the whole project folder never takes in what was
/// published: the destination does not grow into itself run after run, and a
/// copy nested there by an earlier run is cleaned up.
TEST_F(HostInterfaceTest, ThePublishFolderIsNeverASource) {
  // include="." takes in the whole project folder, so Shop.proj and shop.deploy are deployed along
  // with app.exe. The folder .deploy lies in there as well and has to be left out.
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy>
      <Platform name="web"><Target name="app" deploy="all" include="."/></Platform>
      <Platform name="api"><Target name="app" deploy="all" include="."/></Platform>
    </Deploy>)"));
  ASSERT_TRUE(project.write("app\\app.exe", "exe"));
  // Output of another configuration must neither be collected as a source nor be deleted by the
  // cleanup of the default one.
  ASSERT_TRUE(project.write(".deploy\\release\\web\\old.exe", "other configuration"));
  ASSERT_TRUE(project.write(".deploy\\default\\web\\.deploy\\default\\web\\app.exe", "nested"));
  FixtureModel model;
  model.targets["app"] = {project.hostPath("app\\"), {}, {}};
  // The order matters, because the list is compared element by element with what listTree returns.
  // Missing from it is the nested copy below .deploy\default\web\.deploy, which the first run has
  // to remove.
  const std::vector<std::string> expected = {
      ".deploy\\default.lock",
      ".deploy\\default\\api\\Shop.proj",
      ".deploy\\default\\api\\app\\app.exe",
      ".deploy\\default\\api\\shop.deploy",
      ".deploy\\default\\web\\Shop.proj",
      ".deploy\\default\\web\\app\\app.exe",
      ".deploy\\default\\web\\shop.deploy",
      ".deploy\\release\\web\\old.exe",
      "Shop.proj",
      "app\\app.exe",
      "shop.deploy",
  };
  // A second run is needed: only then does the first run's own output lie below the project
  // folder, ready to be collected again.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    printer.clear();
    ASSERT_EQ(1, Publish(project, "Shop.proj", model, printer));
    for (const std::string& line : printer.linesOf("debug")) {
      const bool collectedOrPlanned = line.find("Rule include found") != std::string::npos ||
                                      line.find("Include for deployment") != std::string::npos;
      if (collectedOrPlanned) {
        // The backslash in front is essential. It matches paths that lead through the folder
        // .deploy, while the file shop.deploy, which is rightly collected, has no backslash before
        // its dot.
        EXPECT_EQ(line.find(HostText("\\.deploy")), std::string::npos) << line;
      }
    }
    std::vector<std::string> files = project.folder().listTree();
    // listTree ends folder names with a backslash, so this leaves only the files to compare.
    std::erase_if(files, [](const std::string& name) { return name.back() == '\\'; });
    EXPECT_EQ(expected, files);
  }
}

/// Where names keep letter case apart, a source renamed from A.txt to a.txt
/// with its write time unchanged is deployed under its new name and then up
/// to date, and the old A.txt goes (its folder stays, for a.txt).
TEST_F(HostInterfaceTest, ASourceRenamedInLetterCaseIsDeployedUnderItsNewName) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows takes A.txt and a.txt for one name";
#endif
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy>
      <Platform name="web"><Target name="app" deploy="all"/></Platform>
    </Deploy>)"));
  ASSERT_TRUE(project.write("app\\A.txt", "text"));
  FixtureModel model;
  model.targets["app"] = {project.hostPath("app\\"), {}, {}};
  ASSERT_EQ(1, Publish(project, "Shop.proj", model, printer));

  std::error_code error;
  // Renaming keeps the content and the write time, so nothing but the name tells the new source
  // from the published file.
  std::filesystem::rename(project.hostPath("app\\A.txt"), project.hostPath("app\\a.txt"), error);
  ASSERT_FALSE(error) << error.message();
  const std::string published = project.dir() + ".deploy\\default\\web\\app\\";
  printer.clear();
  ASSERT_EQ(1, Publish(project, "Shop.proj", model, printer));
  // The old name is deleted before the new one is copied, and there is no Delete line for the
  // folder app\, which is still needed for a.txt.
  EXPECT_EQ(HostLines({
                "verbose Delete " + published + "A.txt",
                "verbose Copy " + published + "a.txt from .\\app\\a.txt",
            }),
            printer.linesOf("verbose"));
  EXPECT_EQ("text", project.folder().readFile(".deploy\\default\\web\\app\\a.txt"));
  EXPECT_FALSE(project.folder().exists(".deploy\\default\\web\\app\\A.txt"));

  // The third run shows that the state has settled: a.txt is compared with the published a.txt and
  // found up to date, so the rename does not cause a copy on each run.
  printer.clear();
  ASSERT_EQ(1, Publish(project, "Shop.proj", model, printer));
  EXPECT_EQ(HostLines({"verbose Up to date " + published + "a.txt from .\\app\\a.txt"}),
            printer.linesOf("verbose"));
}

/// A model that keeps the list handed to it and adds to it after the call
/// returned, as a careless host might.
struct StaleListModel {
  std::string baseDir;
  // Null until Sources has been called once, so the first BaseDir call has no list to misuse.
  DeployerNameList* keptList = nullptr;
  DeployerAddName keptAdd = nullptr;
  int staleAdds = 0;

  // Adds a name to a list whose call is over. The counter rises only when the add function was
  // really called, so the test can tell that the misuse took place.
  void addToKeptList() {
    if (keptList == nullptr) return;
    keptAdd(keptList, "late.txt");
    ++staleAdds;
  }
  // Returns a pointer into baseDir, which stays valid because the model outlives the runs and the
  // string is not changed.
  static const char* DEPLOYER_CALL BaseDir(void* self, const char*) {
    auto* model = static_cast<StaleListModel*>(self);
    model->addToKeptList();  // no list is open now
    return model->baseDir.c_str();
  }
  static void DEPLOYER_CALL Sources(void* self, const char*, DeployerNameList* list,
                                    DeployerAddName add) {
    auto* model = static_cast<StaleListModel*>(self);
    add(list, "app.exe");
    add(list, nullptr);  // ignored
    model->keptList = list;
    model->keptAdd = add;
  }
};

TEST_F(HostInterfaceTest, ListTakesNamesOnlyDuringItsCall) {
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy>
      <Platform name="web"><Target name="app" deploy="all-files"/></Platform></Deploy>)"));
  ASSERT_TRUE(project.write("app\\app.exe", "exe"));
  // late.txt really exists. If the library took the late name, the file would be deployed and the
  // last check would fail, so its absence is not just a source that could not be found.
  ASSERT_TRUE(project.write("app\\late.txt", "late"));
  StaleListModel state{project.hostPath("app\\")};
  // The members are the context, the base folder, the source files and the build results. The last
  // may stay null, since the rule "all-files" is served by the source files.
  const DeployerProjectModel model{&state, &StaleListModel::BaseDir, &StaleListModel::Sources,
                                   nullptr};
  HostLibrary::Get().setPrinter(printer.get());
  const std::string dir = project.hostDir();
  EXPECT_EQ(1, Deployer().run(dir.c_str(), "Shop.proj", &model, nullptr, nullptr));
  // The second run is where the misuse happens: when it asks for the base folder, the model still
  // holds the list from the first run.
  EXPECT_EQ(1, Deployer().run(dir.c_str(), "Shop.proj", &model, nullptr, nullptr));
  // One more late add, after the run has ended altogether.
  state.addToKeptList();
  HostLibrary::Get().setPrinter(nullptr);
  // In the first run BaseDir comes before Sources, so there is no list yet and the count stays 0.
  // The second run's BaseDir makes it 1, and the direct call after both runs makes it 2.
  EXPECT_EQ(2, state.staleAdds);
  EXPECT_TRUE(project.folder().exists(".deploy\\default\\web\\app\\app.exe"));
  EXPECT_FALSE(project.folder().exists(".deploy\\default\\web\\app\\late.txt"));
}

TEST_F(HostInterfaceTest, MissingModelAnswersNothing) {
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy>
      <Platform name="web"><Target name="app" deploy="build-result"/></Platform></Deploy>)"));
  ASSERT_TRUE(project.write("app\\app.exe", "exe"));
  HostLibrary::Get().setPrinter(printer.get());
  const std::string dir = project.hostDir();
  // A model is given but none of its functions is set, which must count as having no answer and
  // not lead to a call through null.
  const DeployerProjectModel empty{nullptr, nullptr, nullptr, nullptr};
  // Without a base folder and build results the target collects nothing, and
  // an empty build result ends the collection.
  EXPECT_EQ(0, Deployer().run(dir.c_str(), "Shop.proj", &empty, "", nullptr));
  EXPECT_TRANSCRIPT(printer, project, R"(
      out ----- Publish started: Project: Shop.proj, Configuration: default ------
      debug Verifies {P}shop.deploy.
      verbose Create directory {P}.deploy.
      verbose Create directory {P}.deploy\default.
      verbose Create directory {P}.deploy\default\web.
      debug Applies configuration.
      debug Collects files.
      out The target app of the platform web can not be deployed. Its deploy rule "build-result" finds no file in {P}.
  )");
  printer.clear();
  // Without any model the run ends in the same way. The folders were made by the first run and are
  // empty, so this transcript has neither "Create directory" nor "Rule existing found" lines. The
  // empty configuration name means the default one in both calls.
  EXPECT_EQ(0, Deployer().run(dir.c_str(), "Shop.proj", nullptr, "", nullptr));
  EXPECT_TRANSCRIPT(printer, project, R"(
      out ----- Publish started: Project: Shop.proj, Configuration: default ------
      debug Verifies {P}shop.deploy.
      debug Applies configuration.
      debug Collects files.
      out The target app of the platform web can not be deployed. Its deploy rule "build-result" finds no file in {P}.
  )");
  HostLibrary::Get().setPrinter(nullptr);
  EXPECT_FALSE(project.folder().exists(".deploy\\default\\web\\app"));
}

/// A NULL member of the registered printer drops its level, and the library
/// keeps the host's struct, not a copy: a member set later takes effect.
TEST_F(HostInterfaceTest, ANullPrinterMemberDropsItsLevel) {
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy>
      <Platform name="web"><Target name="app" deploy="all"/></Platform>
    </Deploy>)"));
  ASSERT_TRUE(project.write("app\\app.exe", "exe"));
  FixtureModel model;
  model.targets["app"] = {project.hostPath("app\\"), {}, {}};
  // A copy of the host's struct, so that members can be cleared without changing the fixture's
  // printer. It still records into the same transcript.
  DeployerHostPrinter withoutVerbose = *printer.get();
  withoutVerbose.verbose = nullptr;
  withoutVerbose.debug = nullptr;
  const HostLibrary& library = HostLibrary::Get();
  library.setPrinter(&withoutVerbose);
  const std::string dir = project.hostDir();

  EXPECT_EQ(1, Deployer().run(dir.c_str(), "Shop.proj", model.get(), nullptr, nullptr));
  EXPECT_FALSE(printer.linesOf("out").empty());
  // Equal counts mean that no line of another level got through.
  EXPECT_EQ(printer.linesOf("out").size(), printer.transcript().size());
  printer.clear();
  // Changes the struct that is already registered, without calling setPrinter again. Had the
  // library copied it, the verbose line expected below would be missing.
  withoutVerbose.verbose = printer.get()->verbose;
  // New content and a changed write time keep the file from being taken as up to date, so the
  // second run has a copy to report at verbose level.
  ASSERT_TRUE(project.write("app\\app.exe", "changed"));
  ASSERT_TRUE(project.folder().setWriteTime("app\\app.exe", std::chrono::hours(1)));
  EXPECT_EQ(1, Deployer().run(dir.c_str(), "Shop.proj", model.get(), nullptr, nullptr));
  library.setPrinter(nullptr);
  EXPECT_EQ(HostLines({"verbose Copy " + project.dir() +
                       ".deploy\\default\\web\\app\\app.exe from .\\app\\app.exe"}),
            printer.linesOf("verbose"));
  EXPECT_TRUE(printer.linesOf("debug").empty());
}

/// A host model whose base-folder answer first lets `during` run, once: for
/// a run in the middle of another one.
struct InterruptingModel {
  // Stores its own address as the context and only a pointer to the answering model. That model
  // must outlive this object, and a copy of this object would still lead back to the original.
  explicit InterruptingModel(const FixtureModel& answering) : inner(answering.get()) {
    model.context = this;
    model.getTargetBaseDirByTarget = &BaseDir;
    model.getSourceFilesByTarget = &SourceFiles;
    model.getBuildResultByTarget = &BuildResult;
  }
  static const char* DEPLOYER_CALL BaseDir(void* context, const char* target) {
    auto* self = static_cast<InterruptingModel*>(context);
    // The exchange empties `during` before the function runs. A base-folder question asked later,
    // even from within that function, then finds nothing to start and can not begin another nested
    // run.
    if (self->during) std::exchange(self->during, nullptr)();
    // The answer is asked for with the inner model's own context, since its functions do not know
    // this wrapper.
    return self->inner->getTargetBaseDirByTarget(self->inner->context, target);
  }
  static void DEPLOYER_CALL SourceFiles(void* context, const char* target, DeployerNameList* list,
                                        DeployerAddName add) {
    const DeployerProjectModel* inner = static_cast<InterruptingModel*>(context)->inner;
    inner->getSourceFilesByTarget(inner->context, target, list, add);
  }
  static void DEPLOYER_CALL BuildResult(void* context, const char* target, DeployerNameList* list,
                                        DeployerAddName add) {
    const DeployerProjectModel* inner = static_cast<InterruptingModel*>(context)->inner;
    inner->getBuildResultByTarget(inner->context, target, list, add);
  }

  const DeployerProjectModel* inner;
  std::function<void()> during;
  DeployerProjectModel model{};
};

/// A project publishing its one file `file`, and its model.
struct OneFileProject {
  // EXPECT is used because gtest's fatal assertions return from the function, which a constructor
  // does not allow.
  explicit OneFileProject(const char* file) {
    EXPECT_TRUE(project.write("Shop.proj", "project"));
    EXPECT_TRUE(project.write(
        "shop.deploy",
        R"(<Deploy><Platform name="web"><Target name="app" deploy="all"/></Platform></Deploy>)"));
    EXPECT_TRUE(project.write(std::string("app\\") + file, "x"));
    model.targets["app"] = {project.hostPath("app\\"), {}, {}};
  }
  // Runs with the project's own model, or with the one given, which lets a test put a wrapper
  // around it.
  int run(const DeployerProjectModel* with = nullptr) const {
    return Deployer().run(project.hostDir().c_str(), "Shop.proj", with ? with : model.get(),
                          nullptr, nullptr);
  }
  FixtureProject project;
  FixtureModel model;
};

/// A run prints to the printer registered when it began, to its end: a host
/// that registers another printer and runs another project in the middle of
/// it (while answering its model) gets each run's transcript, as it is when
/// the run is alone, on that run's printer only.
TEST_F(HostInterfaceTest, EachRunPrintsToThePrinterRegisteredWhenItBegan) {
  const HostLibrary& library = HostLibrary::Get();
  // These two projects are run one after the other to get the transcripts to expect. Further down,
  // equal projects in folders of their own are run one inside the other.
  const OneFileProject oneAlone("a.txt");
  const OneFileProject twoAlone("b.txt");
  RecordingPrinter expectedOne;
  RecordingPrinter expectedTwo;
  library.setPrinter(expectedOne.get());
  ASSERT_EQ(1, oneAlone.run());
  library.setPrinter(expectedTwo.get());
  ASSERT_EQ(1, twoAlone.run());
  // If nothing had been recorded, the comparisons at the end could succeed on empty transcripts.
  ASSERT_FALSE(expectedOne.linesOf("verbose").empty());

  const OneFileProject one("a.txt");
  const OneFileProject two("b.txt");
  RecordingPrinter second;
  InterruptingModel interrupting(one.model);
  int inner = 0;
  // Called while the library waits for the base folder in the run of `one`. It registers another
  // printer and completes a whole run of `two` before the first run goes on.
  interrupting.during = [&] {
    library.setPrinter(second.get());
    inner = two.run();
  };
  library.setPrinter(printer.get());
  // The outer run has to return 1 and keep printing to `printer`, although `second` is registered
  // by the time it continues.
  EXPECT_EQ(1, one.run(&interrupting.model));
  EXPECT_EQ(1, inner);
  // Passing DEPLOYER_PRINTER_UNCHANGED only asks which printer is registered. It must still be
  // `second`: the outer run may not put its own printer back when it ends.
  EXPECT_EQ(library.setPrinter(DEPLOYER_PRINTER_UNCHANGED), second.get());
  library.setPrinter(nullptr);
  // The runs used different temporary folders. InNotation puts the same mark in place of each
  // project's folder, so the transcripts can be compared line by line.
  EXPECT_EQ(InNotation(printer.transcript(), one.project),
            InNotation(expectedOne.transcript(), oneAlone.project));
  EXPECT_EQ(InNotation(second.transcript(), two.project),
            InNotation(expectedTwo.transcript(), twoAlone.project));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

/// The project folder without its trailing separator ("proj", "/abs/proj")
/// is that folder, for run, prepare and finalize alike.
TEST_F(HostInterfaceTest, AProjectFolderWithoutItsTrailingSeparatorIsThatFolder) {
  ASSERT_TRUE(project.write("shop.deploy", R"(<Deploy>
      <Platform name="web"><Target name="app" deploy="all"/></Platform></Deploy>)"));
  ASSERT_TRUE(project.write("app\\app.exe", "exe"));
  FixtureModel model;
  model.targets["app"] = {project.hostPath("app\\"), {}, {}};
  std::string dir = project.hostDir();
  // hostDir() ends with a separator, and this removes it. Joined to a file name without care, the
  // folder proj would give projshop.deploy, and no deploy file would be found.
  dir.pop_back();
  HostLibrary::Get().setPrinter(printer.get());
  EXPECT_EQ(1, Deployer().run(dir.c_str(), "Shop.proj", model.get(), nullptr, nullptr));
  EXPECT_TRUE(project.folder().exists(".deploy\\default\\web\\app\\app.exe"));
  // Only the last verbose line is compared, because lines for the folders made come before it. The
  // source is still printed relative to the project folder.
  EXPECT_EQ(HostLines({"verbose Copy " + project.dir() +
                       ".deploy\\default\\web\\app\\app.exe from " + ".\\app\\app.exe"})
                .front(),
            printer.linesOf("verbose").back());
  FixtureHost host;
  EXPECT_EQ(1, Deployer().prepare(dir.c_str(), "Shop.proj", host.get(), nullptr));
  EXPECT_EQ(1, Deployer().finalize(dir.c_str(), "Shop.proj", host.get(), nullptr));
  EXPECT_EQ(std::vector<std::string>{"app"}, host.prepared);
  EXPECT_EQ(std::vector<std::string>{"app"}, host.finalized);

  // A relative folder is taken in the current folder.
  const std::filesystem::path folder(dir);
  std::error_code error;
  // The current folder belongs to the whole process, so it is remembered here and put back right
  // after the run, before the result is checked.
  const std::filesystem::path before = std::filesystem::current_path(error);
  ASSERT_FALSE(error);
  std::filesystem::current_path(folder.parent_path(), error);
  ASSERT_FALSE(error);
  // A file the first run did not publish. Without it, finding app.exe in place would not show that
  // the second run worked in this folder.
  ASSERT_TRUE(project.write("app\\new.txt", "new"));
  printer.clear();
  // Only the last part of the path is passed, which names the project folder when seen from its
  // parent.
  const int relative = Deployer().run(folder.filename().string().c_str(), "Shop.proj", model.get(),
                                      nullptr, nullptr);
  std::filesystem::current_path(before, error);
  HostLibrary::Get().setPrinter(nullptr);
  EXPECT_EQ(1, relative) << InNotation(printer.transcript(), project);
  EXPECT_TRUE(project.folder().exists(".deploy\\default\\web\\app\\new.txt"));
}

/// A folder that can not be used at all says why at out level; one that does
/// not exist holds no deploy file, which is nothing to say.
TEST_F(HostInterfaceTest, AProjectFolderThatCanNotBeUsedSaysWhy) {
  FixtureModel model;
  FixtureHost host;
  HostLibrary::Get().setPrinter(printer.get());
  // An existing path that is a file, given where a folder is expected.
  const std::string file = project.hostPath("Shop.proj");
  struct Case {
    const char* what;
    const char* folder;
    // Empty for the file case, where only "out " is then checked as the start; the path and the
    // common ending are checked separately.
    std::string line;  ///< the start of the one out line
  };
  const std::vector<Case> cases = {
      {"no folder", nullptr, "No project folder is given for the project file Shop.proj."},
      {"an empty folder", "", "No project folder is given for the project file Shop.proj."},
      {"a blank folder", " \t", "No project folder is given for the project file Shop.proj."},
      {"a file", file.c_str(), ""},
  };
  for (const Case& c : cases) {
    // 0 stands for run, 1 for prepare and 2 for finalize. The three must refuse an unusable folder
    // with the same result and one line each.
    for (int call = 0; call < 3; ++call) {
      printer.clear();
      const int result =
          call == 0   ? Deployer().run(c.folder, "Shop.proj", model.get(), nullptr, nullptr)
          : call == 1 ? Deployer().prepare(c.folder, "Shop.proj", host.get(), nullptr)
                      : Deployer().finalize(c.folder, "Shop.proj", host.get(), nullptr);
      EXPECT_EQ(0, result) << c.what << " " << call;
      const std::vector<std::string> out = printer.linesOf("out");
      ASSERT_EQ(out.size(), 1u) << c.what << " " << call;
      EXPECT_EQ(out[0].rfind("out " + c.line, 0), 0u) << out[0];
      EXPECT_TRUE(out[0].ends_with(". Nothing is done.")) << out[0];
      // For a path that was given, the message must show it, so the user can see what was wrong.
      // For the other cases there is no path to show.
      if (c.line.empty()) {
        EXPECT_NE(out[0].find(HostText(project.dir())), std::string::npos) << out[0];
      }
    }
  }
  printer.clear();
  // A folder that does not exist is treated like a project without a deploy file: run returns 0
  // and prepare returns 1, nothing is printed, and the host is handed no name.
  const std::string missing = project.hostPath("missing");
  EXPECT_EQ(0, Deployer().run(missing.c_str(), "Shop.proj", model.get(), nullptr, nullptr));
  EXPECT_EQ(1, Deployer().prepare(missing.c_str(), "Shop.proj", host.get(), nullptr));
  HostLibrary::Get().setPrinter(nullptr);
  EXPECT_TRUE(printer.transcript().empty());
  EXPECT_TRUE(host.prepared.empty());
}

}  // namespace
}  // namespace e2e
