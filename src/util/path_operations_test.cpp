/*
 * Pins the path operations and the path buffers with fixed inputs and answers. Most tests run a
 * table of rows through one function and stream the input, or its length, into the failure
 * message; EXPECT_EQ lets the remaining rows run after a mismatch. Rows at the length limit are
 * built from kMaxPathLength, so they move with the constant. POSIX paths appear in the same
 * backslash form as Windows ones, starting with a single backslash.
 */
#include "util/path_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/path_buffers.h"

// These run against the shell path functions of the build: our own
// implementation on POSIX, Shlwapi in the win32 build.
namespace deploycore {
namespace {

// Takes the character first, the reverse of the string constructor it calls.
std::string Repeat(char c, std::size_t count) { return std::string(count, c); }

// The rows fill this by position, so the fields must stay in the order input, then answer.
struct Case {
  std::string path;
  std::string expected;
};

// Expected texts that hold a zero are built with an explicit length, since a plain literal would
// end at its first zero.
TEST(PathBuffers, TerminateAndPadToTheBufferLength) {
  using namespace path_buffers;
  EXPECT_EQ(TermZero("ab"), std::string("ab\0", 3));
  EXPECT_EQ(UnTermZero(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(UnTermZero("abc"), "abc");
  // Three characters and one zero leave room for two blanks: 3 + 1 + 2 = 6.
  EXPECT_EQ(AppendZero("abc", 6), std::string("abc\0  ", 6));
  EXPECT_EQ(AppendZero("abc", 3), std::string("abc\0", 4));  // exactly n: one zero more
  EXPECT_EQ(AppendZero("abcd", 3), "abcd");
  // TermZero ends the text and AppendZero then adds a zero of its own, so two zeros stand before
  // the padding: 0 + 2 + 258 = 260.
  EXPECT_EQ(FillZero("", 260), std::string("\0\0", 2) + Repeat(' ', 258));
  EXPECT_EQ(FillZero("ab", 5), std::string("ab\0\0 ", 5));
  // 259 characters and their zero just fit into 260; the second zero makes 261, and no blanks
  // follow.
  EXPECT_EQ(FillZero(Repeat('a', 259), 260).size(), 261u);
  // With its zero the text would need 261 characters, so it is refused, not cut.
  EXPECT_EQ(FillZero(Repeat('a', 260), 260), "");
}

// Slashes turn into backslashes before runs are folded, so a run that mixes both counts as one.
// Just the start of the path may keep two: //server gives a double backslash, three leading
// backslashes shrink to two, and /home keeps its single one.
TEST(PathOperations, WithOneSeparatorReadsSlashesAndRunsAsOneBackslash) {
  const std::vector<Case> cases = {
      {"docs/manual.html", "docs\\manual.html"},
      {"build/service\\*.pdb", "build\\service\\*.pdb"},
      {"a//b\\\\c\\/d/", "a\\b\\c\\d\\"},
      {"/home/u/proj/", "\\home\\u\\proj\\"},
      {"C:/Work//Shop", "C:\\Work\\Shop"},
      {"\\\\server\\share\\\\a", "\\\\server\\share\\a"},
      {"//server/share", "\\\\server\\share"},
      {"\\\\\\server", "\\\\server"},
      {"..\\/..//x", "..\\..\\x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithOneSeparator(c.path), c.expected) << c.path;
}

// The cut falls after the last backslash, so a path that ends in one comes back whole, and a path
// written with forward slashes has nothing to cut.
TEST(PathOperations, RemoveFileNameKeepsTextUpToTheLastBackslash) {
  const std::vector<Case> cases = {
      {"C:\\a\\b.txt", "C:\\a\\"},
      {"C:\\a\\b\\", "C:\\a\\b\\"},
      {"\\home\\u\\proj\\bin\\*.dll", "\\home\\u\\proj\\bin\\"},
      {"b.txt", "b.txt"},
      {"C:/a/b.txt", "C:/a/b.txt"},  // only the backslash separates
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveFileName(c.path), c.expected) << c.path;
}

// The dot and backslash must be the first two characters: ..\a stays because its second character
// is a dot, and .\.\a loses just the first pair.
TEST(PathOperations, PathStripLeadingDotRemovesOneLeadingDotStep) {
  const std::vector<Case> cases = {
      {".\\bin\\a.dll", "bin\\a.dll"},
      {".\\.\\a", ".\\a"},
      {".\\", ""},
      {"a\\.\\b", "a\\.\\b"},
      {"..\\a", "..\\a"},
      {".a", ".a"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PathStripLeadingDot(c.path), c.expected) << c.path;
}

TEST(PathOperations, PathStripFileRemovesTheLastComponent) {
  // 3 + 290 + 1 = 294 characters, more than MAX_PATH.
  const std::string longFolder = "C:\\" + Repeat('a', 290) + "\\";
  const std::vector<Case> cases = {
      {"C:\\a\\b.txt", "C:\\a\\"},
      {"C:\\a\\b\\", "C:\\a\\"},
      {"C:\\data\\data", "C:\\data\\"},  // the same name earlier in the path stays
      {"\\home\\u\\proj\\bin\\a.dll", "\\home\\u\\proj\\bin\\"},
      {"\\home\\u\\proj\\", "\\home\\u\\"},
      {"b.txt", "b.txt"},
      {"", ""},
      // Paths of any length keep their folder part.
      {longFolder + "b.txt", longFolder},
  };
  for (const auto& c : cases) EXPECT_EQ(PathStripFile(c.path), c.expected) << c.path;
}

// A drive's root includes its backslash, a share's ends without one. C:a has no root, as no
// separator follows the colon. The last two rows stand on either side of the limit: 3 + 32764 =
// 32767 characters pass, one more gives the empty text.
TEST(PathOperations, PathStripToRootGivesDriveShareOrBackslash) {
  const std::vector<Case> cases = {
      {"C:\\a\\b.txt", "C:\\"},
      {"C:\\", "C:\\"},
      {"\\\\server\\share\\dir\\x", "\\\\server\\share"},
      {"\\home\\u\\proj\\", "\\"},
      {"a\\b", ""},
      {"C:a", ""},
      {"", ""},
      // Past MAX_PATH, up to the longest path Windows takes.
      {"C:\\" + Repeat('a', 1200), "C:\\"},
      {"C:\\" + Repeat('a', kMaxPathLength - 3), "C:\\"},
      {"C:\\" + Repeat('a', kMaxPathLength - 2), ""},
  };
  // Shows the length, since a path of 32,767 characters would swamp the message.
  for (const auto& c : cases) EXPECT_EQ(PathStripToRoot(c.path), c.expected) << c.path.size();
}

// The component keeps its trailing backslash. PathStripFile depends on that, because it takes the
// length of this same component off the path.
TEST(PathOperations, PathStripPathGivesTheLastComponent) {
  const std::vector<Case> cases = {
      {"C:\\a\\b.txt", "b.txt"},
      {"C:\\a\\b\\", "b\\"},
      {"\\home\\u\\web.config", "web.config"},
      {"b.txt", "b.txt"},
      {"C:\\" + Repeat('a', 300), Repeat('a', 300)},
      {"C:\\" + Repeat('a', kMaxPathLength - 3), Repeat('a', kMaxPathLength - 3)},
      {"C:\\" + Repeat('a', kMaxPathLength - 2), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PathStripPath(c.path), c.expected) << c.path.size();
}

// The last dot of the last component decides: the dot in the folder a.b gives readme no extension,
// and archive.tar.gz yields .gz. Letter case is kept.
TEST(PathOperations, PathExtensionIncludesTheDot) {
  const std::vector<Case> cases = {
      {"C:\\a\\web.config", ".config"},
      {"C:\\a\\WEB.Config", ".Config"},
      {"C:\\a.b\\readme", ""},
      {"archive.tar.gz", ".gz"},
      {"readme", ""},
      {"\\home\\u\\proj\\web.config.deploy", ".deploy"},
      {"C:\\" + Repeat('a', 300) + ".txt", ".txt"},  // no buffer limit here
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PathExtension(c.path), c.expected) << c.path;
}

struct RelativeCase {
  std::string from;
  bool fromIsDirectory;
  std::string to;
  bool toIsDirectory;
  std::string expected;
};

TEST(PathOperations, PathRelativePathToFromAFolder) {
  const std::vector<RelativeCase> cases = {
      {"C:\\proj\\", true, "C:\\proj\\src\\", true, ".\\src\\"},
      {"C:\\proj\\", true, "C:\\proj\\", true, ".\\"},
      {"C:\\proj", true, "C:\\proj\\src\\", true, ".\\src\\"},
      {"C:\\proj\\\\\\", true, "C:\\proj\\src\\", true, ".\\src\\"},
      {"C:\\Proj\\", true, "c:\\proj\\Src\\", true, ".\\Src\\"},
      {"C:\\proj\\", true, "C:\\proj\\bin\\app.dll", false, ".\\bin\\app.dll"},
      {"C:\\proj\\", true, "C:\\other\\x\\", true, "..\\other\\x\\"},
      {"C:\\proj\\app.csproj", false, "C:\\proj\\bin\\", true, ".\\bin\\"},
      // Another drive or share: no relative path exists.
      {"C:\\proj\\", true, "D:\\lib\\", true, "D:\\lib\\"},
      {"C:\\proj\\", true, "\\\\srv\\share\\x\\", true, "\\\\srv\\share\\x\\"},
      // From a root: the to path without its root.
      {"C:\\", true, "C:\\proj\\x\\", true, ".\\proj\\x\\"},
      {"c:\\", true, "C:\\Proj\\", true, ".\\Proj\\"},
      {"\\", true, "\\home\\u\\", true, ".\\home\\u\\"},
      // POSIX-style folders.
      {"\\home\\u\\proj\\", true, "\\home\\u\\proj\\bin\\", true, ".\\bin\\"},
      {"\\home\\u\\proj\\", true, "\\home\\u\\proj\\", true, ".\\"},
      {"\\home\\u\\proj", true, "\\home\\u\\proj\\bin\\sub\\", true, ".\\bin\\sub\\"},
      {"\\home\\u\\proj\\", true, "\\home\\u\\proj\\bin\\a.dll", false, ".\\bin\\a.dll"},
      {"\\home\\u\\proj\\.deploy\\debug\\web\\", true,
       "\\home\\u\\proj\\.deploy\\debug\\web\\bin\\", true, ".\\bin\\"},
      {"\\home\\u\\proj\\", true, "\\home\\u\\other\\", true, "..\\other\\"},
      // Sharing only the leading backslash is no common prefix.
      {"\\home\\u\\proj\\", true, "\\tmp\\x\\", true, ""},
      {"proj\\", true, "other\\", true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathRelativePathTo(c.from, c.fromIsDirectory, c.to, c.toIsDirectory), c.expected)
        << c.from << " -> " << c.to;
  }
}

TEST(PathOperations, PathRelativePathToGivesEmptyWhenTheResultDoesNotFit) {
  // Past MAX_PATH the shell's answers stand, up to the longest path.
  const std::string deep = "C:\\x\\" + Repeat('a', 1000) + "\\" + Repeat('b', 300) + "\\";
  EXPECT_EQ(PathRelativePathTo("C:\\x\\", true, deep, true),
            ".\\" + Repeat('a', 1000) + "\\" + Repeat('b', 300) + "\\");
  // The folder of 1000 characters is shared, so it drops out and the answer has just 3 + 300 + 1
  // characters.
  EXPECT_EQ(PathRelativePathTo("C:\\x\\" + Repeat('a', 1000) + "\\c\\", true, deep, true),
            "..\\" + Repeat('b', 300) + "\\");
  // 5 + 32762 = 32767 characters, exactly the limit, so the input itself is accepted.
  const std::string longest = "C:\\x\\" + Repeat('a', kMaxPathLength - 5);
  // One climb gives 3 + 32762 = 32765 characters, which fits.
  EXPECT_EQ(PathRelativePathTo("C:\\x\\b\\", true, longest, true),
            "..\\" + Repeat('a', kMaxPathLength - 5));
  // Both inputs fit, but three climbs make 9 + 32762 = 32771 characters, so the result is refused.
  EXPECT_EQ(PathRelativePathTo("C:\\x\\b\\c\\d\\", true, longest, true), "");
}

// Climbs stop at the root and do not fail: three of them from C:\a\b still lead to C:\c. An empty
// input is no failure either and gives a single backslash. The length is tested on the path as
// written, before any step is resolved.
TEST(PathOperations, PathCanonicalizeResolvesDotSteps) {
  const std::vector<Case> cases = {
      {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
      {"C:\\a\\b\\..\\..\\..\\c", "C:\\c"},
      {"C:\\..", "C:\\"},
      {"C:\\a\\b\\.\\", "C:\\a\\b\\"},
      {"\\home\\u\\proj\\.\\bin\\..\\web.config", "\\home\\u\\proj\\web.config"},
      {"\\..\\x", "\\x"},
      {".\\a\\b", "a\\b"},
      {"", "\\"},
      {"C:\\" + Repeat('a', 1000) + "\\..\\b", "C:\\b"},
      {"C:\\" + Repeat('a', kMaxPathLength - 3), "C:\\" + Repeat('a', kMaxPathLength - 3)},
      {"C:\\" + Repeat('a', kMaxPathLength - 2), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PathCanonicalize(c.path), c.expected) << c.path;
}

struct CombineCase {
  std::string folder;
  std::string path;
  std::string expected;
};

TEST(PathOperations, PathCombineJoinsFolderAndPath) {
  const std::vector<CombineCase> cases = {
      {"C:\\p\\", "bin\\a.dll", "C:\\p\\bin\\a.dll"},
      {"C:\\p", "bin\\a.dll", "C:\\p\\bin\\a.dll"},
      {"C:\\p\\", ".\\bin\\a.dll", "C:\\p\\bin\\a.dll"},
      {"C:\\p\\", "bin\\*.dll", "C:\\p\\bin\\*.dll"},
      {"C:\\p\\", "..\\lib\\", "C:\\lib\\"},
      {"C:\\p\\", "", "C:\\p\\"},
      {"", "bin\\a.dll", "bin\\a.dll"},
      // A fully qualified path stands for itself.
      {"C:\\p\\", "D:\\x\\a.dll", "D:\\x\\a.dll"},
      {"C:\\p\\", "\\\\srv\\share\\a.dll", "\\\\srv\\share\\a.dll"},
      {"C:\\p\\", "\\x\\a.dll", "C:\\x\\a.dll"},
      // POSIX-style paths: rooted at `\`, so a rooted path stands for itself too.
      {"\\home\\u\\proj\\", "bin\\a.dll", "\\home\\u\\proj\\bin\\a.dll"},
      {"\\home\\u\\proj\\", ".\\web.config", "\\home\\u\\proj\\web.config"},
      {"\\home\\u\\proj\\", "\\home\\u\\lib\\x.dll", "\\home\\u\\lib\\x.dll"},
      {"\\home\\u\\proj\\.deploy\\debug\\web", ".\\bin\\",
       "\\home\\u\\proj\\.deploy\\debug\\web\\bin\\"},
      // Past MAX_PATH, up to the longest path Windows takes.
      {"C:\\" + Repeat('a', 250), Repeat('b', 600),
       "C:\\" + Repeat('a', 250) + "\\" + Repeat('b', 600)},
      {"C:\\p\\", "C:\\" + Repeat('a', 1257), "C:\\" + Repeat('a', 1257)},
      {"C:\\" + Repeat('a', 250), Repeat('b', kMaxPathLength - 254),
       "C:\\" + Repeat('a', 250) + "\\" + Repeat('b', kMaxPathLength - 254)},
      {"C:\\" + Repeat('a', 250), Repeat('b', kMaxPathLength - 253), ""},
      // Measured once resolved: the ".\\" that the join drops takes no room.
      {"C:\\" + Repeat('a', 250), ".\\" + Repeat('b', kMaxPathLength - 254),
       "C:\\" + Repeat('a', 250) + "\\" + Repeat('b', kMaxPathLength - 254)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathCombine(c.folder, c.path), c.expected) << c.folder << " + " << c.path;
  }
}

// The PathAppend test uses this too; there the extension field holds the text to append.
struct RenameCase {
  std::string path;
  std::string extension;
  std::string expected;
};

// Everything from the last dot is replaced, so .config survives only when the new extension
// repeats it: web.config with .deploy becomes web.deploy. At the limit, 32763 + 4 = 32767 fits,
// and 32764 + 4 is one too many and gives the path back. The last row differs because its input of
// 32768 characters is already too long, hence the empty text.
TEST(PathOperations, PathRenameExtensionReplacesTheExtension) {
  const std::vector<RenameCase> cases = {
      {"web.config", ".config.deploy", "web.config.deploy"},
      {"C:\\proj\\web.config", ".config.release.deploy", "C:\\proj\\web.config.release.deploy"},
      {".\\web.config", ".deploy", ".\\web.deploy"},
      {"C:\\a.b\\readme", ".txt", "C:\\a.b\\readme.txt"},
      {"\\home\\u\\app.config", ".config.deploy", "\\home\\u\\app.config.deploy"},
      {"C:\\" + Repeat('a', 253), ".txt", "C:\\" + Repeat('a', 253) + ".txt"},
      // A result that does not fit leaves the path as it was.
      {"C:\\" + Repeat('a', kMaxPathLength - 7), ".txt",
       "C:\\" + Repeat('a', kMaxPathLength - 7) + ".txt"},
      {"C:\\" + Repeat('a', kMaxPathLength - 6), ".txt", "C:\\" + Repeat('a', kMaxPathLength - 6)},
      {"C:\\" + Repeat('a', kMaxPathLength - 2), ".txt", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathRenameExtension(c.path, c.extension), c.expected) << c.path;
  }
}

// Unlike in PathCombine, a leading backslash does not lead back to the root: C:\a and \b give
// C:\a\b. Climbs in the added text are resolved. Two rows give the empty text for different
// reasons: in one the joined path has 32768 characters, in the other the first path alone has.
TEST(PathOperations, PathAppendAddsAStep) {
  const std::vector<RenameCase> cases = {
      {"C:\\a", "b", "C:\\a\\b"},
      {"C:\\a\\", "b\\c.txt", "C:\\a\\b\\c.txt"},
      {"C:\\a", "\\b", "C:\\a\\b"},
      {"C:\\a\\b", "..\\c", "C:\\a\\c"},
      {"\\home\\u", "proj\\", "\\home\\u\\proj\\"},
      {"name_1\\name_2", "name_3", "name_1\\name_2\\name_3"},
      {"C:\\" + Repeat('a', 250), Repeat('b', 6), "C:\\" + Repeat('a', 250) + "\\bbbbbb"},
      {"C:\\" + Repeat('a', 250), Repeat('b', kMaxPathLength - 254),
       "C:\\" + Repeat('a', 250) + "\\" + Repeat('b', kMaxPathLength - 254)},
      {"C:\\" + Repeat('a', 250), Repeat('b', kMaxPathLength - 253), ""},
      {"C:\\" + Repeat('a', kMaxPathLength - 2), "b", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathAppend(c.path, c.extension), c.expected) << c.path << " + " << c.extension;
  }
}

}  // namespace
}  // namespace deploycore
