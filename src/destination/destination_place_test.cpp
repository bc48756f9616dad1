/*
 * Checks, on literal paths, how a relative name joins a destination folder and when the result
 * counts as lying below it. A table pairs paths and folders with the expected answer, a second
 * test asks the same at sixty levels, and the last feeds the joined path back into the containment
 * check. The tests create no folders and share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destination/destination_place.h"

namespace deploycore {
namespace {

TEST(LiesStrictlyBelow, ComparesResolvedStepsIgnoringCase) {
  // The fields stand in the order of the call's arguments. Path and folder are both strings, so
  // swapping them would still compile but ask the reverse question.
  struct Case {
    std::string path;
    std::string folder;
    bool below;
  };
  // Steps are resolved before they are compared: C:\d\win32\.\a\..\b becomes C:\d\win32\b and is
  // below, while C:\d\win32\a\..\..\b becomes C:\d\b and is not.
  const std::vector<Case> cases = {
      {"C:\\p\\.deploy\\default\\win32\\bin\\a.dll", "C:\\p\\.deploy\\default\\win32", true},
      {"c:\\P\\.DEPLOY\\default\\Win32\\a.dll", "C:\\p\\.deploy\\default\\win32", true},
      {"C:\\d\\win32\\a.dll", "C:\\d\\win32\\", true},
      {"C:\\d\\win32\\sub\\", "C:\\d\\win32", true},
      {"C:\\d\\win32\\.\\a\\..\\b", "C:\\d\\win32", true},
      {"\\home\\u\\d\\a", "\\home\\u\\d", true},
      {"\\\\server\\share\\d\\a", "\\\\SERVER\\share\\d", true},
      // The folder itself, and what merely begins with its text.
      {"C:\\d\\win32", "C:\\d\\win32", false},
      {"C:\\d\\win32\\", "C:\\d\\win32", false},
      {"C:\\d\\win32\\.", "C:\\d\\win32", false},
      {"C:\\d\\win32x\\a.dll", "C:\\d\\win32", false},
      // Climbing out, also with the dots and blanks that Windows drops.
      {"C:\\d\\win32\\..\\a.dll", "C:\\d\\win32", false},
      {"C:\\d\\win32\\..\\win32x\\a", "C:\\d\\win32", false},
      {"C:\\d\\win32\\a\\..\\..\\b", "C:\\d\\win32", false},
      {"C:\\d\\win32\\... \\a", "C:\\d\\win32", false},
      {"C:\\..\\..\\d\\win32\\a", "C:\\d\\win32", false},
      // Another root, or none.
      {"D:\\d\\win32\\a", "C:\\d\\win32", false},
      {"\\\\other\\share\\d\\a", "\\\\server\\share\\d", false},
      {"\\d\\win32\\a", "C:\\d\\win32", false},
      {"d\\win32\\a", "d\\win32", false},
      {"C:d\\win32\\a", "C:d\\win32", false},
      {"", "C:\\d\\win32", false},
      // The folder's text followed by more: empty and one-dot steps are left
      // out, two dots climb, and the roots must still agree.
      {"C:\\d\\win32\\\\a", "C:\\d\\win32", true},
      {"C:\\d\\win32\\.\\a\\", "C:\\d\\win32", true},
      {"C:\\d\\win32\\.\\\\", "C:\\d\\win32", false},
      {"C:\\d\\win32\\a\\..", "C:\\d\\win32", false},
      {"C:\\d\\win32\\a\\..\\b", "C:\\d\\win32", true},
      {"C:\\d\\win32\\a\\. .", "C:\\d\\win32", false},
      {"C:\\d\\x\\..\\win32\\a", "C:\\d\\x\\..\\win32", true},
      {"C:\\d\\..\\..\\win32\\a", "C:\\d\\..\\..\\win32", false},
      {"\\\\server\\share\\a", "\\\\server", false},
      {"\\\\server\\share\\a", "\\\\server\\", false},
      {"\\\\server\\share\\a", "\\\\server\\share", true},
      {"C:\\a", "C:", false},
  };
  // The row's path and folder are printed on a mismatch, and the remaining rows still run.
  for (const Case& c : cases) {
    EXPECT_EQ(LiesStrictlyBelow(c.path, c.folder), c.below) << c.path << " in " << c.folder;
  }
}

TEST(LiesStrictlyBelow, ResolvesPathsOfAnyDepth) {
  std::string folder = "C:";
  // The steps are numbered, so that dropping or comparing the wrong one changes the answer.
  for (int i = 0; i < 60; ++i) folder += "\\s" + std::to_string(i);
  EXPECT_TRUE(LiesStrictlyBelow(folder + "\\a.dll", folder));
  EXPECT_TRUE(LiesStrictlyBelow(folder + "\\x\\..\\a.dll", folder));
  EXPECT_FALSE(LiesStrictlyBelow(folder + "\\..\\a.dll", folder));
  // Sixty steps down and sixty up lead back to the root. With \s0\a.dll added this is C:\s0\a.dll,
  // which is not below the deep folder although its text begins with that folder's.
  std::string climbed = folder;
  for (int i = 0; i < 60; ++i) climbed += "\\..";
  EXPECT_FALSE(LiesStrictlyBelow(climbed + "\\s0\\a.dll", folder));
  EXPECT_TRUE(LiesStrictlyBelow(climbed + "\\s0\\a.dll", "C:\\s0"));
  // One more climb goes above the root. Ignoring it would give C:\s0\a.dll again and a wrong true.
  EXPECT_FALSE(LiesStrictlyBelow(climbed + "\\..\\s0\\a.dll", "C:\\s0"));
}

TEST(DestinationPlaceOf, LeadsOutOfTheFolderForNamesFromOutsideTheProject) {
  const std::string destination = "C:\\p\\.deploy\\default\\win32";
  EXPECT_EQ(DestinationPlaceOf(destination, ".\\bin\\a.dll"),
            "C:\\p\\.deploy\\default\\win32\\bin\\a.dll");
  // A file on another drive keeps its own path as relative name.
  EXPECT_EQ(DestinationPlaceOf(destination, "D:\\lib\\a.dll"), "D:\\lib\\a.dll");
  EXPECT_FALSE(LiesStrictlyBelow(DestinationPlaceOf(destination, "D:\\lib\\a.dll"), destination));
  // The two climbs pass win32 and default, ending at C:\p\.deploy\lib\a.dll.
  EXPECT_FALSE(
      LiesStrictlyBelow(DestinationPlaceOf(destination, "..\\..\\lib\\a.dll"), destination));
}

}  // namespace
}  // namespace deploycore
