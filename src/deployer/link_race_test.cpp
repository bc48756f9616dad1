// Another program replaces a folder of the destination or of the sources by
// a link to an outside folder between two steps of a run: nothing in the
// outside folder is written or deleted, and nothing of it is published.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "deployer/deployer_driver.h"
#include "destination/pipeline_test_support.h"
#include "messages/recording_printer_test_support.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "platform/testing/temp_folder.h"
#include "target/publish_context.h"
#include "util/worker_pool.h"

namespace deploycore {
namespace {

using platform::testing::FaultInjectingFileSystem;
using platform::testing::FileOperation;
using platform::testing::TempFolder;

/// proj\ publishes t\ (its files and the folder t\sub) to the platform app;
/// outside\ holds files of the same names as those below t\sub and below the
/// published t\sub.
class LinkRaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::make_unique<TempFolder>();
    ASSERT_TRUE(folder->valid());
    ASSERT_TRUE(folder->writeFile("proj\\shop.deploy", R"(<Deploy><Platform name="app">
      <Target name="t" deploy="all" include="t\sub"/>
    </Platform></Deploy>)"));
    for (const char* name : {"proj\\t\\a.txt", "proj\\t\\sub\\new.txt", "proj\\t\\sub\\s.txt",
                             "proj\\t\\sub\\deeper\\d.txt"}) {
      ASSERT_TRUE(folder->writeFile(name, "source"));
    }
    ASSERT_TRUE(folder->writeFile(published("sub\\stale.txt"), "stale"));
    ASSERT_TRUE(folder->writeFile(published("sub\\s.txt"), "published before"));
    for (const char* name : {"outside\\stale.txt", "outside\\new.txt", "outside\\s.txt",
                             "outside\\theirs.txt", "outside\\deeper\\d.txt"}) {
      ASSERT_TRUE(folder->writeFile(name, "theirs"));
    }
  }
  /// A name in the published copy of t\.
  static std::string published(const std::string& name) {
    return "proj\\.deploy\\default\\app\\t\\" + name;
  }
  /// True when the path lies at or below the folder `name` of `folder`.
  std::function<bool(const std::string&)> below(const std::string& name) const {
    const std::string prefix = folder->pathOf(name);
    return [prefix](const std::string& path) { return path.rfind(prefix, 0) == 0; };
  }
  /// Moves the folder `name` aside and puts a link to outside\ in its place.
  void swapForLink(const std::string& name) {
    std::error_code error;
    const std::string native = platform::ToNativePath(folder->pathOf(name));
    std::filesystem::rename(native, native + ".moved", error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(folder->makeSymlink(name, folder->pathOf("outside")));
  }
  /// Every entry of outside\ with its content.
  std::vector<std::string> outsideTree() const {
    std::vector<std::string> entries;
    for (const std::string& entry : folder->listTree()) {
      if (entry.rfind("outside\\", 0) != 0) continue;
      entries.push_back(entry.back() == '\\' ? entry
                                             : entry + "=" + folder->readFile(entry).value_or(""));
    }
    return entries;
  }
  bool run(platform::FileSystem& fileSystem) {
    testing_support::TestProjectModel model;
    model.baseDirs["t"] = folder->pathOf("proj\\t\\");
    const PublishContext context{fileSystem, printer.printer(), nullptr, DefaultWorkerCount()};
    return Deployer::run(context, folder->pathOf("proj\\"), "Shop.proj", &model, "");
  }

  std::unique_ptr<TempFolder> folder;
  testing_support::RecordingPrinter printer;
};

TEST_F(LinkRaceTest, AFolderReplacedByALinkBetweenListingAndUseLeavesTheOutsideAlone) {
  if (!folder->makeSymlink("probe", "proj")) GTEST_SKIP() << "no links here";
  struct Case {
    const char* label;
    FileOperation operation;
    std::string before;   ///< the call before which the folder is swapped lies below this
    std::string swapped;  ///< the folder swapped for a link
  };
  const std::vector<Case> cases = {
      {"a destination folder, before the cleanup deletes in it", FileOperation::DeleteFile,
       published("sub\\"), published("sub")},
      {"a destination folder, before a copy into it", FileOperation::CopyFile, published("sub\\"),
       published("sub")},
      {"a source folder, before a copy from it", FileOperation::CopyFile, "proj\\t\\sub\\",
       "proj\\t\\sub"},
      {"a source folder, before the walk lists it", FileOperation::ListDirectory, "proj\\t\\sub\\",
       "proj\\t\\sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    const std::vector<std::string> before = outsideTree();
    FaultInjectingFileSystem fileSystem(platform::NativeFileSystem());
    bool swapped = false;
    fileSystem.beforeCall(c.operation, below(c.before), [&](const std::string&) {
      swapForLink(c.swapped);
      swapped = true;
    });
    run(fileSystem);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(outsideTree(), before);
    // Nothing of the outside folder was published either.
    for (const std::string& entry : folder->listTree()) {
      if (entry.rfind("proj\\.deploy\\", 0) != 0) continue;
      const platform::FileAttributes attributes =
          platform::NativeFileSystem().attributes(folder->pathOf(entry));
      if (attributes != platform::FileAttributes::Archive) continue;  // a plain file
      EXPECT_NE(folder->readFile(entry), "theirs") << entry;
    }
    TearDown();
  }
}

/// The user's .deploy is a link into the target's own base folder: each run
/// would publish the published copy into itself one level deeper, whether a
/// walk finds it or the host names its files.
TEST_F(LinkRaceTest, APublishFolderLinkedIntoABaseFolderIsNotPublishedIntoItself) {
  ASSERT_TRUE(folder->makeFolder("proj\\t\\out"));
  std::error_code error;
  std::filesystem::remove_all(platform::ToNativePath(folder->pathOf("proj\\.deploy")), error);
  ASSERT_FALSE(error) << error.message();
  if (!folder->makeSymlink("proj\\.deploy", folder->pathOf("proj\\t\\out"))) {
    GTEST_SKIP() << "no links here";
  }
  ASSERT_TRUE(folder->writeFile("proj\\shop.deploy", R"(<Deploy><Platform name="app">
      <Target name="t" deploy="all-files" include="t"/>
    </Platform></Deploy>)"));
  testing_support::TestProjectModel model;
  model.baseDirs["t"] = folder->pathOf("proj\\t\\");
  model.sourceFiles["t"] = {"out/default/app/t/a.txt", "a.txt"};
  for (int round = 0; round < 3; ++round) {
    const PublishContext context{platform::NativeFileSystem(), printer.printer(), nullptr,
                                 DefaultWorkerCount()};
    ASSERT_TRUE(Deployer::run(context, folder->pathOf("proj\\"), "Shop.proj", &model, ""));
  }
  EXPECT_EQ(folder->readFile("proj\\t\\out\\default\\app\\t\\a.txt"), "source");
  for (const std::string& entry : folder->listTree()) {
    EXPECT_EQ(entry.find("\\out\\default\\app\\t\\out\\"), std::string::npos) << entry;
  }
}

}  // namespace
}  // namespace deploycore
