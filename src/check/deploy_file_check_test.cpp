// The check over a project held in memory: everything it reads goes through
// the file system it is handed, so faults injected there reach it.

#include "check/deploy_file_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/memory_file_system_test_support.h"
#include "platform/dry_run_file_system.h"
#include "platform/native_path.h"
#include "platform/testing/fault_injecting_file_system.h"

namespace deploycore::check {
namespace {

using platform::testing::FaultInjectingFileSystem;
using platform::testing::FileOperation;

// Ends with `\`, as projectDir must, so that names can be appended to it directly.
const std::string kProject = "C:\\shop\\";

/// A model that names each target's base folder after the target and lists
/// no file.
class FolderModel : public platform::ProjectModel {
 public:
  std::optional<std::string> getTargetBaseDirByTarget(
      const std::optional<std::string>& target) override {
    // A target without a name has no base folder; "web" gets `C:\shop\web\`.
    if (!target) return std::nullopt;
    return kProject + *target + "\\";
  }
  std::vector<std::string> getSourceFilesByTarget(const std::optional<std::string>&) override {
    // With this list and the build results empty, a target's files can come only from what lies in
    // its folder.
    return {};
  }
  std::vector<std::string> getBuildResultByTarget(const std::optional<std::string>&) override {
    return {};
  }
};

/// A finding as a test compares it: where, which and what.
struct Seen {
  // Severity and aboutFiles are not carried over, so these tests do not compare them.
  std::size_t line;
  std::size_t column;
  std::string code;
  std::string text;
  bool operator==(const Seen&) const = default;
};

// GoogleTest finds this operator through the namespace of Seen and prints readable findings when a
// comparison fails; without it the output would be raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << seen.line << ":" << seen.column << " [" << seen.code << "] " << seen.text;
}

/// A project in memory: a tree of folders (MemoryFileSystem) with the files
/// written on it (the dry run keeps their bytes); no byte comes from a disk.
class MemoryProject {
 public:
  MemoryProject() { memory.addFolder("C:\\shop"); }

  void write(const std::string& name, const std::string& text) {
    std::string folder = kProject;
    // Each `\` in the name ends one parent folder: "web\index.html" asks for `C:\shop\web`, and a
    // name without `\` asks for none. A second file in the same folder asks for it again.
    for (std::size_t cut = name.find('\\'); cut != std::string::npos;
         cut = name.find('\\', cut + 1)) {
      disk.createDirectory(kProject + name.substr(0, cut));
    }
    // ASSERT_TRUE needs a function that returns void, and its failure leaves this function, not
    // the test that called it.
    ASSERT_TRUE(disk.writeFile(kProject + name, text)) << name;
  }

  std::vector<Seen> check(platform::FileSystem& fileSystem) {
    // The values follow the order of the members of CheckedProject. The empty configuration makes
    // .deploy\default the publish folder, and the single worker keeps the walks on the calling
    // thread.
    const CheckedProject project{
        fileSystem, model, kProject, "Shop.proj", "", kProject + "shop.deploy", "shop.deploy", 1};
    const DeployFileCheck checked = CheckDeployFile(project);
    EXPECT_TRUE(checked.readable) << checked.error;
    std::vector<Seen> seen;
    for (const Finding& finding : checked.warnings) {
      // Findings on the deploy file keep their bare text; others get their file in front, so that
      // a comparison covers the file as well.
      const std::string file = finding.file == "shop.deploy" ? "" : finding.file + ": ";
      seen.push_back({finding.line, finding.column, finding.code, file + finding.text});
    }
    return seen;
  }
  std::vector<Seen> check() { return check(disk); }

  // Must stay declared before `disk`, which is built on it: members are initialized in the order
  // of their declaration.
  testing::MemoryFileSystem memory;
  platform::DryRunFileSystem disk{memory};
  FolderModel model;
};

constexpr const char* kDeployFile = R"(<Deploy>
  <Platform name="site">
    <Target name="web" deploy="all" include="web\gone.txt" exlude="x"/>
    <Target deploy="all"/>
  </Platform>
</Deploy>)";

TEST(LibraryCheckTest, ReadsTheProjectThroughItsFileSystem) {
  MemoryProject project;
  project.write("shop.deploy", kDeployFile);
  // Gives the rule "all" a file to find; an empty folder would add a deploy-rule-finds-nothing
  // error.
  project.write("web\\index.html", "<html/>");
  EXPECT_EQ(
      project.check(),
      (std::vector<Seen>{
          {3, 37, "unmatched-pattern", "pattern \"web\\gone.txt\" of include matches no file"},
          {3, 60, "unknown-attribute",
           "unknown attribute \"exlude\" of Target; did you mean \"exclude\"?"},
          {4, 6, "rejected-target",
           "publishing stops: The target (none) can not be deployed. The required "
           "attribute \"name\" is missing in the deploy file."},
      }));
}

TEST(LibraryCheckTest, FindsTransformFilesAndStaleFoldersInMemory) {
  MemoryProject project;
  project.write(
      "shop.deploy",
      R"(<Deploy><Platform name="site"><Target name="web" deploy="all"/></Platform></Deploy>)");
  project.write("web\\web.config", "<configuration/>");
  // Its top element differs from that of web.config on purpose. The staging transform below
  // matches, but no shop.staging.deploy exists to use it.
  project.write("web\\web.config.deploy", "<settings/>");
  project.write("web\\web.config.staging.deploy", "<configuration/>");
  // What no platform publishes into any more; a link there is no run's folder.
  project.memory.addFolder("C:\\shop\\.deploy\\default\\old");
  // The platform "site" publishes here, so this folder must not be reported.
  project.memory.addFolder("C:\\shop\\.deploy\\default\\site");
  project.memory.addFolder("C:\\shop\\.deploy\\default\\linked", "DL");
  const std::string transform = platform::ToNativePath(kProject + "web\\web.config.deploy");
  const std::string staging = platform::ToNativePath(kProject + "web\\web.config.staging.deploy");
  // Nothing is sorted across files: each transform file keeps its place in the list, and the stale
  // folder comes last because its check is appended after the one for transform files.
  EXPECT_EQ(
      project.check(),
      (std::vector<Seen>{
          {0, 0, "unused-transform",
           staging + ": transform file \"web.config.staging.deploy\" is used by no "
                     "configuration: there is no deploy file shop.staging.deploy"},
          {1, 2, "top-element-differs",
           transform + ": the top element <settings> differs from <configuration> of web.config: "
                       "the transform can change nothing, and publishing does not deploy "
                       "web.config"},
          {0, 0, "stale-platform-folder",
           platform::ToNativePath(kProject + ".deploy\\default\\old") +
               ": the folder \"old\" is the destination of no platform of the deploy "
               "file: what it holds stays published and no run cleans it; publish --prune "
               "removes it"},
      }));
}

TEST(LibraryCheckTest, ReadFailuresAreFindings) {
  MemoryProject project;
  project.write(
      "shop.deploy",
      R"(<Deploy><Platform name="site"><Target name="web" deploy="all"/></Platform></Deploy>)");
  project.write("web\\web.config", "<configuration/>");
  project.write("web\\web.config.deploy", "<configuration/>");
  const std::uint32_t kDenied = 5;
  struct Case {
    const char* what;
    std::string path;
    std::vector<Seen> findings;
    // The default lets the cases that fail a read leave the operation out.
    FileOperation operation = FileOperation::ReadFile;
  };
  FaultInjectingFileSystem faults(project.disk);
  // Asked of the file system instead of written out, so the expected texts hold whatever wording
  // it gives the error.
  const std::string denied = faults.errorText(kDenied);
  // The first case sets no fault and expects no finding, which shows that the findings of the
  // others come from their faults alone. In the last case the failed listing appears as a rule
  // without files, placed at the `deploy` attribute in column 50.
  const Case cases[] = {
      {"nothing fails", "", {}},
      {"the deploy file",
       kProject + "shop.deploy",
       {{0, 0, "malformed-deploy-file", "the deploy file can not be read: " + denied}}},
      {"the transform file",
       kProject + "web\\web.config.deploy",
       {{0, 0, "transform-unreadable",
         platform::ToNativePath(kProject + "web\\web.config.deploy") +
             ": transform file \"web.config.deploy\" can not be read: " + denied +
             "; publishing does not deploy web.config"}}},
      {"the listing of the folder a deploy rule takes every file of",
       kProject + "web\\",
       {{1, 50, "deploy-rule-finds-nothing",
         "the deploy rule \"all\" of target \"web\" finds no file; publishing stops"}},
       FileOperation::ListDirectory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One faulty file system serves all the cases, so a fault left from the case before would
    // spoil the next.
    faults.clearFaults();
    // Every listing of the folder, whatever its mask.
    if (c.operation == FileOperation::ListDirectory) {
      faults.failOnPathContaining(c.operation, c.path, kDenied);
    } else if (!c.path.empty()) {
      faults.failOn(c.operation, c.path, kDenied);
    }
    // Passes `faults`, not the project's own disk; a plain check() would go past the injected
    // errors.
    EXPECT_EQ(project.check(faults), c.findings);
  }
}

}  // namespace
}  // namespace deploycore::check
