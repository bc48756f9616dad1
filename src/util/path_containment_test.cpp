/*
 * Pins down the containment checks and the test for fully qualified paths with tables of path
 * texts. The rows reach their answers by different ways through the code: by the folder's text
 * alone, by comparing steps as they are read, or by resolving both paths in full. These ways have
 * to agree, since a caller sees just one answer. The disk is not touched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/native_path.h"
#include "util/path_containment.h"

namespace deploycore {
namespace {

TEST(LiesStrictlyBelow, ComparesResolvedStepsIgnoringCase) {
  struct Case {
    std::string path;
    std::string folder;
    bool below;
  };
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
      // `/` parts steps as `\\` does, written alone, mixed or repeated.
      {"C:\\d\\win32\\sub/a.dll", "C:\\d\\win32", true},
      {"C:/d/win32/a.dll", "C:\\d\\win32", true},
      {"C:\\d\\win32\\a/../b", "C:\\d\\win32", true},
      {"C:\\d\\win32\\a/../../b", "C:\\d\\win32", false},
      {"C:\\d\\win32\\a/..\\../b", "C:\\d\\win32", false},
      {"C:\\d\\win32\\../b", "C:\\d\\win32", false},
      {"C:\\d\\win32\\./../win32x/a", "C:\\d\\win32", false},
      {"C:\\d\\win32\\a//..//..//b", "C:\\d\\win32", false},
      {"C:\\d\\win32/..", "C:\\d\\win32", false},
      {"C:\\d\\win32/a", "C:\\d\\win32/", true},
      {"/home/u/d/a", "\\home\\u\\d", true},
      {"\\home\\u\\d/../../x", "\\home\\u\\d", false},
      {"//server/share/d/a", "\\\\server\\share\\d", true},
      {"\\\\server\\share\\d/../a", "\\\\server\\share\\d", false},
  };
  // A folder that is relative or climbs above its root holds nothing, even a path that extends its
  // text: C:\d\..\..\win32 fails at the second climb. \\server alone is a root of its own, shorter
  // than \\server\share, so a path on the share is not below it.
  for (const Case& c : cases) {
    EXPECT_EQ(LiesStrictlyBelow(c.path, c.folder), c.below) << c.path << " in " << c.folder;
  }
}

TEST(LiesAtOrBelow, TakesTheFolderItselfToo) {
  struct Case {
    std::string path;
    std::string folder;
    bool inside;
  };
  const std::vector<Case> cases = {
      {"C:\\p\\.deploy\\", "C:\\p\\.deploy\\", true},
      {"C:\\p\\.\\.deploy\\", "C:\\p\\.deploy\\", true},
      {"C:\\P\\.DEPLOY", "C:\\p\\.deploy\\", true},
      {"C:\\p\\.\\.deploy\\default\\web\\a.exe", "C:\\p\\.deploy\\", true},
      {"C:\\p\\src\\..\\.deploy\\a", "C:\\p\\.deploy", true},
      {"C:\\p\\", "C:\\p\\.deploy\\", false},
      {"C:\\p\\.deployment\\a", "C:\\p\\.deploy\\", false},
      {"C:\\p\\.\\shop.deploy", "C:\\p\\.deploy\\", false},
      {"C:\\p\\.deploy\\..\\a", "C:\\p\\.deploy\\", false},
      {"D:\\p\\.deploy\\a", "C:\\p\\.deploy\\", false},
      {".deploy\\a", ".deploy\\", false},
      {"C:\\p\\src/../.deploy/a", "C:\\p\\.deploy", true},
      {"C:\\p\\.deploy/../a", "C:\\p\\.deploy\\", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LiesAtOrBelow(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
  }
  // The pair of the second row again: the same folder once resolved, so inside but not below.
  EXPECT_FALSE(LiesStrictlyBelow("C:\\p\\.\\.deploy\\", "C:\\p\\.deploy\\"));
}

TEST(LiesStrictlyBelow, ResolvesPathsOfAnyDepth) {
  std::string folder = "C:";
  // Sixty steps exceed the 48 that Steps holds in place, so the last 12 go to its vector and
  // climbs must take those back first.
  for (int i = 0; i < 60; ++i) folder += "\\s" + std::to_string(i);
  EXPECT_TRUE(LiesStrictlyBelow(folder + "\\a.dll", folder));
  // Here x is popped and a.dll follows, 61 steps against the folder's 60. With the bare climb on
  // the next line s59 is lost, and 60 steps are one too few.
  EXPECT_TRUE(LiesStrictlyBelow(folder + "\\x\\..\\a.dll", folder));
  EXPECT_FALSE(LiesStrictlyBelow(folder + "\\..\\a.dll", folder));
  std::string climbed = folder;
  for (int i = 0; i < 60; ++i) climbed += "\\..";
  // Sixty climbs end exactly at the root, which leaves s0 and a.dll. The 61st climb, two lines on,
  // goes above the root, and such a path lies in no folder.
  EXPECT_FALSE(LiesStrictlyBelow(climbed + "\\s0\\a.dll", folder));
  EXPECT_TRUE(LiesStrictlyBelow(climbed + "\\s0\\a.dll", "C:\\s0"));
  EXPECT_FALSE(LiesStrictlyBelow(climbed + "\\..\\s0\\a.dll", "C:\\s0"));
}

TEST(IsFullyQualified, TellsPathsThatStandForThemselves) {
  // C: lacks a third character and C:a the backslash after the colon. The rooted row takes its
  // expectation from the platform constant, so the table holds for both kinds of build.
  const struct {
    std::string path;
    bool qualified;
  } cases[] = {
      {"C:\\a", true},
      {"c:\\", true},
      {"C:a", false},
      {"a\\b", false},
      {".\\a", false},
      {"", false},
      {"C:", false},
      {"\\\\server\\share\\a", true},
      // Rooted at a backslash: on Windows on the current drive, on POSIX the root.
      {"\\home\\a", platform::kRootedPathsStandAlone},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFullyQualified(c.path), c.qualified) << c.path;
}

}  // namespace
}  // namespace deploycore
