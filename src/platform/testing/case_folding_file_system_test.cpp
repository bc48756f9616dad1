/*
 * Runs the decorator over the native file system in a temporary folder and compares what it
 * answers with what the folder really holds. Expectations are written for disks that distinguish
 * letter case and are adjusted where the disk does not.
 */
#include "platform/testing/case_folding_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace platform::testing {
namespace {

class CaseFoldingFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entries have mixed-case names, so that paths written in other letter cases differ from
    // them.
    ASSERT_TRUE(folder.writeFile("Bin\\App.dll", "app"));
    ASSERT_TRUE(folder.makeFolder("Bin\\Sub"));
  }
  TempFolder folder;
  CaseFoldingFileSystem fileSystem{NativeFileSystem()};
};

// The cases cover a trailing separator, a missing last step, a missing step in the middle, and a
// wildcard, which leaves even its folder unresolved.
TEST_F(CaseFoldingFileSystemTest, ResolvesEveryStepThatExistsInAnotherSpelling) {
  const struct {
    std::string written;
    std::string resolved;  ///< below the folder
  } cases[] = {
      {"Bin\\App.dll", "Bin\\App.dll"},
      {"bin\\app.DLL", "Bin\\App.dll"},
      {"BIN\\sub\\", "Bin\\Sub\\"},
      {"bin\\sub\\New.txt", "Bin\\Sub\\New.txt"},
      {"bin\\missing\\App.dll", "Bin\\missing\\App.dll"},
      {"bin\\*.dll", "bin\\*.dll"},
  };
  // Where the disk finds every spelling itself, every name stands as written.
  const bool diskFoldsCase = NativeFileSystem().namesIgnoreCase();
  for (const auto& c : cases) {
    EXPECT_EQ(fileSystem.resolve(folder.pathOf(c.written)),
              folder.pathOf(diskFoldsCase ? c.written : c.resolved))
        << c.written;
  }
}

TEST_F(CaseFoldingFileSystemTest, FindsAndChangesEntriesInAnySpelling) {
  EXPECT_TRUE(fileSystem.namesIgnoreCase());
  EXPECT_TRUE(fileSystem.fileExists(folder.pathOf("BIN\\APP.DLL")));
  EXPECT_EQ(fileSystem.attributes(folder.pathOf("bin\\sub")).letters(), "D");
  EXPECT_EQ(fileSystem.readFile(folder.pathOf("bin\\app.dll")), "app");
  EXPECT_FALSE(fileSystem.createDirectory(folder.pathOf("BIN\\SUB"))) << "it exists";
  ASSERT_TRUE(fileSystem.writeFile(folder.pathOf("bin\\APP.dll"), "new"));
  EXPECT_EQ(folder.readFile("Bin\\App.dll"), "new");
  // The write through another spelling must have changed the existing file and added no second
  // entry beside it.
  EXPECT_EQ(folder.listTree(), (std::vector<std::string>{"Bin\\", "Bin\\App.dll", "Bin\\Sub\\"}));

  const std::vector<DirectoryRow> rows =
      fileSystem.listDirectory(folder.pathOf("bin\\*.DLL"), std::nullopt);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "App.dll");
  // Without a wildcard the whole mask is resolved, the file name included.
  EXPECT_EQ(fileSystem.listDirectory(folder.pathOf("bin\\app.dll"), std::nullopt).size(), 1u);
  EXPECT_TRUE(fileSystem.deleteFile(folder.pathOf("BIN\\app.dll")));
  EXPECT_FALSE(folder.exists("Bin\\App.dll"));
}

}  // namespace
}  // namespace platform::testing
