// What only the Windows backend shows: its attribute letters and the paths
// that Windows would resolve against a current folder.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/testing/temp_folder.h"

namespace {

using platform::testing::TempFolder;

// Exercises the native file system on real files in a temporary folder that GoogleTest builds anew
// with the fixture for each test. Files are made through `fs`, or through the folder's helpers
// where a test needs a state such as read-only or a past write time; the checks then read back
// through `fs`. Paths are built by plain concatenation, which relies on `folder.path()` ending in
// a backslash.
class Win32FileSystemTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without its folder.
  void SetUp() override { ASSERT_TRUE(folder.valid()); }

  platform::FileSystem& fs = platform::NativeFileSystem();
  TempFolder folder;
};

TEST_F(Win32FileSystemTest, AttributeLettersOfFilesAndFolders) {
  ASSERT_TRUE(fs.createDirectory(folder.pathOf("made")));
  ASSERT_TRUE(fs.writeFile(folder.pathOf("plain.txt"), "p"));
  ASSERT_TRUE(folder.writeFile("locked.txt", "l"));
  ASSERT_TRUE(folder.setReadOnly("locked.txt", true));
  EXPECT_EQ(fs.attributes(folder.pathOf("made")).letters(), "D");
  // Windows sets the archive attribute on a newly written file, hence "A" without any call that
  // asks for it.
  EXPECT_EQ(fs.attributes(folder.pathOf("plain.txt")).letters(), "A");
  EXPECT_EQ(fs.attributes(folder.pathOf("locked.txt")).letters(), "RA");
  EXPECT_EQ(fs.attributes(folder.pathOf("plain.txt\\")).letters(), "") << "a file is no folder";
}

TEST_F(Win32FileSystemTest, ListedStampsOrderAsTheTimeComparison) {
  using namespace std::chrono_literals;
  ASSERT_TRUE(folder.writeFile("old.txt", "o"));
  ASSERT_TRUE(folder.writeFile("new.txt", "n"));
  ASSERT_TRUE(folder.writeFile("same.txt", "s"));
  ASSERT_TRUE(folder.setWriteTime("old.txt", -2h));
  ASSERT_TRUE(folder.setWriteTime("new.txt", -1h));
  // Must follow the change to old.txt, or same.txt would receive that file's creation-time stamp
  // and the pair would no longer tie.
  ASSERT_TRUE(folder.copyWriteTime("old.txt", "same.txt"));
  const std::vector<platform::DirectoryRow> rows = fs.listDirectory(folder.path(), "D");
  std::map<std::string, std::optional<std::int64_t>> stamps;
  // A file missing from the listing gets an empty stamp from `operator[]` below, which the
  // assertion in the loop reports.
  for (const platform::DirectoryRow& row : rows) stamps[row.name] = row.writeStamp;
  const char* const files[] = {"old.txt", "new.txt", "same.txt"};
  for (const char* first : files) {
    for (const char* second : files) {
      ASSERT_TRUE(stamps[first] && stamps[second]) << first << ", " << second;
      // Gives the sign of the comparison: new against old is 1 - 0 = 1, old against new is 0 - 1 =
      // -1, equal stamps give 0.
      const int listed = (*stamps[first] > *stamps[second]) - (*stamps[first] < *stamps[second]);
      EXPECT_EQ(listed, fs.compareWriteTimes(folder.pathOf(first), folder.pathOf(second)))
          << first << " against " << second;
    }
  }
}

TEST_F(Win32FileSystemTest, DriveRelativePathsAreRefused) {
  // C:x names x in the current folder of drive C, which the backend never
  // consults; C:\x is fully qualified.
  ASSERT_EQ(folder.path().substr(1, 2), ":\\") << folder.path();
  // Drops only the backslash after the colon: "C:\Temp\x\" becomes "C:Temp\x\".
  const std::string driveRelative = folder.path().substr(0, 2) + folder.path().substr(3);
  // The control case: the folder is found when fully qualified, so the empty result below comes
  // from the missing backslash.
  EXPECT_EQ(fs.attributes(folder.path()).letters(), "D");
  EXPECT_EQ(fs.attributes(driveRelative).letters(), "");
  EXPECT_EQ(fs.lastError(), 3u);  // ERROR_PATH_NOT_FOUND
  EXPECT_EQ(fs.attributes(folder.path().substr(0, 2)).letters(), "");
  EXPECT_TRUE(fs.listDirectory(driveRelative + "*", "D").empty());
}

// Every call takes paths past MAX_PATH (up to the longest path) and names
// outside the ANSI code page, given and listed in UTF-8.
TEST_F(Win32FileSystemTest, EveryCallTakesLongPathsAndNamesInAnyScript) {
  const std::string greek = "\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1";  // Ελλάδα
  const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac";                       // 日本
  std::string deep = folder.path() + greek;
  ASSERT_TRUE(fs.createDirectory(deep)) << fs.lastError();
  // Each step adds 201 characters, 1005 in all, while each single name stays below the 255 that
  // NTFS allows.
  for (int step = 0; step < 5; ++step) {
    deep += "\\" + std::string(200, static_cast<char>('a' + step));
    ASSERT_TRUE(fs.createDirectory(deep)) << deep.size() << " " << fs.lastError();
  }
  ASSERT_GT(deep.size(), 1000u);
  const std::string file = deep + "\\" + japanese + ".txt";
  const std::string copy = deep + "\\copy " + japanese + ".txt";
  // This character takes a surrogate pair in UTF-16, unlike the Greek and Japanese ones.
  const std::string moved = deep + "\\moved \xf0\x9f\x98\x80.txt";  // an emoji
  ASSERT_TRUE(fs.writeFile(file, "content"));
  EXPECT_EQ(fs.attributes(deep).letters(), "D");
  EXPECT_EQ(fs.attributes(deep + "\\").letters(), "D");
  EXPECT_TRUE(fs.fileExists(file));
  EXPECT_EQ(fs.readFile(file), "content");
  ASSERT_TRUE(fs.copyFile(file, copy).has_value()) << fs.lastError();
  // Checked before `copyWriteTime`, which would otherwise make the times equal whatever `copyFile`
  // did.
  EXPECT_EQ(fs.compareWriteTimes(file, copy), 0);
  EXPECT_TRUE(fs.copyWriteTime(file, copy));
  ASSERT_TRUE(fs.moveFileReplacing(copy, moved)) << fs.lastError();
  EXPECT_TRUE(fs.flushFile(moved));
  EXPECT_TRUE(fs.flushFolder(deep));
  std::vector<std::string> names;
  for (const platform::DirectoryRow& row : fs.listDirectory(deep + "\\", "D")) {
    if (row.name != "." && row.name != "..") names.push_back(row.name);
  }
  // The vector comparison also fixes the order of the rows.
  EXPECT_EQ(names, (std::vector<std::string>{"moved \xf0\x9f\x98\x80.txt", japanese + ".txt"}));
  EXPECT_EQ(fs.listDirectory(deep + "\\*.TXT", std::nullopt).size(), 2u);
  EXPECT_EQ(
      fs.listDirectory(folder.path() + "\xce\x95\xce\x9b\xce\x9b\xce\x86\xce\x94\xce\x91", "D")
          .size(),
      1u)
      << "a one-name listing ignores letter case as the file system does";
  // Both files go first, since Windows removes only empty folders.
  EXPECT_TRUE(fs.deleteFile(moved));
  EXPECT_TRUE(fs.deleteFile(file));
  EXPECT_FALSE(fs.fileExists(file));
  while (deep.size() > folder.path().size()) {
    ASSERT_TRUE(fs.removeDirectory(deep)) << deep.size() << " " << fs.lastError();
    // Once the Greek folder is gone, this cuts at the trailing backslash of `folder.path()`,
    // leaving `deep` one shorter and ending the loop before the temporary folder itself.
    deep.resize(deep.rfind('\\'));
    if (deep.size() < folder.path().size()) break;
  }
}

}  // namespace
