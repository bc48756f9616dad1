// No name of a deploy file or of the host's project model gets a file written
// outside the platform's destination folder, however its ".." steps are
// written. Each attempt is published through the loaded library, and the
// tree around the platform folder must be exactly as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "host_library.h"
#include "platform/native_path.h"
#include "platform/testing/temp_folder.h"
#include "test_host.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

/// What is known of one entry of a tree: folder or not, size, last-write time.
using EntryState = std::tuple<bool, std::uintmax_t, fs::file_time_type::rep>;

/// Every entry below `root` except what lies in `skipped` (and `skipped`
/// itself), by relative name, links not followed.
std::map<std::string, EntryState> Snapshot(const fs::path& root, const fs::path& skipped) {
  std::map<std::string, EntryState> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    if (fs::equivalent(path, skipped, error)) {
      it.disable_recursion_pending();
      continue;
    }
    const bool folder = it->is_directory(error);
    const std::uintmax_t size = folder ? 0 : it->file_size(error);
    entries[fs::relative(path, root, error).generic_string()] =
        EntryState{folder, size, it->last_write_time(error).time_since_epoch().count()};
  }
  EXPECT_FALSE(error) << error.message();
  return entries;
}

/// root\a\b\proj\ is the project, with the platform folder web of the default
/// configuration; root\payload and root\a\b\outside lie outside it.
class DestinationEscapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HostLibrary::Get().loaded()) << HostLibrary::Get().error();
    ASSERT_TRUE(root.valid());
    for (const char* name :
         {"payload", "a\\b\\outside", "a\\b\\proj\\Shop.proj", "a\\b\\proj\\src\\sub\\keep.txt",
          "a\\b\\proj\\app\\app.exe", "a\\b\\proj\\.deploy\\default\\other\\x.txt"}) {
      ASSERT_TRUE(root.writeFile(name, name));
    }
    ASSERT_TRUE(root.makeFolder("a\\b\\proj\\.deploy\\default\\web"));
    // The lock file of the configuration's folder, which every run takes
    // (making it when missing, which no later run repeats).
    ASSERT_TRUE(root.writeFile("a\\b\\proj\\.deploy\\default.lock", ""));
    // Older than anything a run could write, so that a changed time shows.
    for (const char* name : {"payload", "a\\b\\outside", "a\\b\\proj\\Shop.proj"}) {
      ASSERT_TRUE(root.setWriteTime(name, -std::chrono::hours(2)));
    }
  }

  /// A name below the project folder as the host writes it.
  std::string hostPath(const std::string& name) const {
    return platform::ToNativePath(root.pathOf("a\\b\\proj\\" + name));
  }
  fs::path nativeRoot() const { return fs::path(platform::ToNativePath(root.path())); }
  fs::path platformFolder() const { return fs::path(hostPath(".deploy\\default\\web")); }

  /// The deploy file of one platform web holding `target`.
  bool writeDeployFile(const std::string& target) const {
    return root.writeFile("a\\b\\proj\\shop.deploy",
                          "<Deploy><Platform name=\"web\">" + target + "</Platform></Deploy>");
  }

  int publish(const FixtureModel& model) {
    printer.clear();
    HostLibrary::Get().setPrinter(printer.get());
    const std::string projectDir = hostPath("");
    const int result = HostLibrary::Get().deployer()->run(projectDir.c_str(), "Shop.proj",
                                                          model.get(), nullptr, nullptr);
    HostLibrary::Get().setPrinter(nullptr);
    return result;
  }

  platform::testing::TempFolder root;
  RecordingPrinter printer;
};

TEST_F(DestinationEscapeTest, NothingOutsideThePlatformFolderIsWritten) {
  struct Case {
    const char* label;
    std::string target;  ///< the Target element
    std::optional<std::string> baseDir;
    std::vector<std::string> sourceFiles;
    std::vector<std::string> buildResults;
  };
  const std::string app = hostPath("app\\");
  const std::string all = R"(<Target name="app" deploy="all" )";
  const std::vector<Case> cases = {
      {"include, \\ at the start", all + R"(include="..\outside"/>)", app, {}, {}},
      {"include, / at the start", all + R"(include="../outside"/>)", app, {}, {}},
      {"include, . and / at the start", all + R"(include="./../outside"/>)", app, {}, {}},
      {"include, \\ in the middle", all + R"(include="src\sub\..\..\..\outside"/>)", app, {}, {}},
      {"include, / in the middle", all + R"(include="src/sub/../../../outside"/>)", app, {}, {}},
      {"include, / above .deploy",
       all + R"(include="src/sub/../../../../../payload"/>)",
       app,
       {},
       {}},
      {"include, mixed with . steps",
       all + R"(include="src\sub/..\.\../.\..\outside"/>)",
       app,
       {},
       {}},
      {"include, repeated separators",
       all + R"(include="src//sub\\..//..\/..//outside"/>)",
       app,
       {},
       {}},
      {"include, a folder above", all + R"(include="src/sub/../../..;..\..\"/>)", app, {}, {}},
      {"include-once, /", all + R"(include-once="src/sub/../../../outside"/>)", app, {}, {}},
      {"include-once, mixed", all + R"(include-once="..\../../payload"/>)", app, {}, {}},
      {"source files, /",
       R"(<Target name="app" deploy="all-files"/>)",
       app,
       {"../../outside", "sub/../../../../../payload", "app.exe"},
       {}},
      {"source files, \\ and mixed",
       R"(<Target name="app" deploy="all-files"/>)",
       app,
       {"..\\..\\outside", ".\\..//..\\outside", "app.exe"},
       {}},
      {"source files, fully qualified",
       R"(<Target name="app" deploy="all-files"/>)",
       app,
       {platform::ToNativePath(root.pathOf("payload")), "app.exe"},
       {}},
      {"build result, /",
       R"(<Target name="app" deploy="build-result"/>)",
       app,
       {},
       {"src/sub/../../../outside", "../../../payload", "app/app.exe"}},
      {"build result, mixed",
       R"(<Target name="app" deploy="build-result"/>)",
       app,
       {},
       {"src\\sub/..\\../..\\outside", "app/app.exe"}},
      {"base folder above the project", all + "/>", hostPath("src/sub/../../../"), {}, {}},
      {"base folder above, mixed", all + "/>", hostPath("app\\..\\..\\/"), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FixtureModel model;
    model.targets["app"] = {c.baseDir, c.sourceFiles, c.buildResults};
    ASSERT_TRUE(writeDeployFile(c.target));
    const std::map<std::string, EntryState> before = Snapshot(nativeRoot(), platformFolder());
    ASSERT_EQ(1u, before.count("a/b/outside"));
    publish(model);
    EXPECT_EQ(before, Snapshot(nativeRoot(), platformFolder()));
    bool refused = false;
    for (const std::string& line : printer.linesOf("out")) {
      refused = refused || line.find("lies outside the destination folder") != std::string::npos;
    }
    EXPECT_TRUE(refused) << "no line says that a file is not deployed";
  }
}

/// The check resolves the steps rather than refusing every "..": a name that
/// climbs and comes back below the project is published at its place.
TEST_F(DestinationEscapeTest, ANameThatComesBackBelowIsPublished) {
  FixtureModel model;
  model.targets["app"] = {hostPath("app\\"), {"../src/sub/../../app/app.exe"}, {}};
  ASSERT_TRUE(writeDeployFile(
      R"(<Target name="app" deploy="all-files" include="src/x/../sub/keep.txt"/>)"));
  ASSERT_EQ(1, publish(model));
  EXPECT_EQ("a\\b\\proj\\app\\app.exe",
            root.readFile("a\\b\\proj\\.deploy\\default\\web\\app\\app.exe"));
  EXPECT_EQ("a\\b\\proj\\src\\sub\\keep.txt",
            root.readFile("a\\b\\proj\\.deploy\\default\\web\\src\\sub\\keep.txt"));
}

}  // namespace
}  // namespace e2e
