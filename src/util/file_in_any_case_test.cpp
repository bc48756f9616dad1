/*
 * Runs the search for a file by name in any letter case against real files in a temporary folder,
 * through the native file system. The fixture lays out the name in other letters, the exact name,
 * and a folder that bears the name. Expectations branch on namesIgnoreCase(), since a file system
 * that folds case finds the file under the name asked for and needs no listing.
 */
#include "util/file_in_any_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/testing/fault_injecting_file_system.h"
#include "platform/testing/temp_folder.h"

namespace deploycore {
namespace {

using platform::testing::FaultInjectingFileSystem;
using platform::testing::FileOperation;
using platform::testing::TempFolder;

class FileInAnyCaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.valid());
    ASSERT_TRUE(folder.writeFile("one\\Shop.Release.deploy", "one"));
    ASSERT_TRUE(folder.writeFile("exact\\shop.release.deploy", "exact"));
    // A folder under the searched name: a search that took any matching entry, not just files,
    // would fail here.
    ASSERT_TRUE(folder.makeFolder("folder\\shop.release.deploy"));
  }

  platform::FileSystem& disk = platform::NativeFileSystem();
  TempFolder folder;
};

TEST_F(FileInAnyCaseTest, TakesTheExactNameElseTheOneInOtherLetters) {
  const struct {
    const char* name;
    const char* found;  ///< relative, where letter case keeps names apart; nullptr: none
  } cases[] = {
      {"exact\\shop.release.deploy", "exact\\shop.release.deploy"},
      {"one\\shop.release.deploy", "one\\Shop.Release.deploy"},
      {"one\\SHOP.RELEASE.DEPLOY", "one\\Shop.Release.deploy"},
      {"one\\shop.deploy", nullptr},
      {"missing\\shop.release.deploy", nullptr},
      {"folder\\SHOP.release.deploy", nullptr},  // a folder is no file
  };
  FileInAnyCaseFinder finder(disk);
  for (const auto& c : cases) {
    const FileInAnyCase found = finder.find(folder.pathOf(c.name));
    // No folder here holds two matching files, so even a miss must leave this list empty.
    EXPECT_TRUE(found.several.empty()) << c.name;
    if (c.found == nullptr) {
      EXPECT_EQ(found.path, std::nullopt) << c.name;
    } else if (disk.namesIgnoreCase()) {
      // The file system finds it under the name asked for.
      EXPECT_EQ(found.path, folder.pathOf(c.name));
    } else {
      // Asked for SHOP.RELEASE.DEPLOY in folder one, the path must carry the spelling on disk,
      // Shop.Release.deploy.
      EXPECT_EQ(found.path, folder.pathOf(c.found)) << c.name;
    }
  }
}

TEST_F(FileInAnyCaseTest, SeveralInOtherLettersAreNamedAndNoneIsTaken) {
  if (disk.namesIgnoreCase()) GTEST_SKIP() << "one folder can not hold two such names here";
  ASSERT_TRUE(folder.writeFile("two\\Shop.Release.deploy", "a"));
  ASSERT_TRUE(folder.writeFile("two\\SHOP.RELEASE.DEPLOY", "b"));
  const FileInAnyCase found = FindFileInAnyCase(disk, folder.pathOf("two\\shop.release.deploy"));
  EXPECT_EQ(found.path, std::nullopt);
  EXPECT_EQ(found.several.size(), 2u);
  for (const char* name : {"Shop.Release.deploy", "SHOP.RELEASE.DEPLOY"}) {
    // Counted name by name, as the order of the listing depends on the file system.
    EXPECT_EQ(std::count(found.several.begin(), found.several.end(), name), 1) << name;
  }
  // With the exact name there too, that one is taken.
  ASSERT_TRUE(folder.writeFile("two\\shop.release.deploy", "c"));
  EXPECT_EQ(FindFileInAnyCase(disk, folder.pathOf("two\\shop.release.deploy")).path,
            folder.pathOf("two\\shop.release.deploy"));
}

TEST_F(FileInAnyCaseTest, ListsEachFolderOnce) {
  FaultInjectingFileSystem recorder(disk);
  FileInAnyCaseFinder finder(recorder);
  for (const char* name : {"a.config.deploy", "b.config.deploy", "Shop.release.deploy"}) {
    finder.find(folder.pathOf(std::string("one\\") + name));
  }
  // None of the three names is in the folder in exactly these letters, so where case keeps names
  // apart each search needs the listing, yet it is read once.
  EXPECT_EQ(recorder.countOf(FileOperation::ListDirectory), disk.namesIgnoreCase() ? 0u : 1u);
}

}  // namespace
}  // namespace deploycore
