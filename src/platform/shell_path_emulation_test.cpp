/*
 * Runs the emulated path functions on tables of literal paths and compares return value and text.
 * The in-place functions work on a Buffer preloaded with the row's path, the building functions
 * write into a separate one, and FindExtension is checked by pointer into the input text. Rows
 * near 260 characters pin down which length is measured, that of an input or that of the result.
 * Buffers preloaded with "junk" show that a failing call clears its output itself.
 */
#include "platform/shell_path_emulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace platform::emulated {
namespace {

// Counts the terminating zero, so a path of 3 + 256 = 259 characters is the longest that fits a
// default Buffer.
constexpr std::size_t kMaxPath = 260;

/// A MAX_PATH buffer followed by a guard area that must stay untouched.
class Buffer {
 public:
  // The capacity grows to text.size() + 1 when the text is longer than the requested size, so the
  // copy below stays inside it. The whole vector starts as '#', which makes the tail behind the
  // capacity recognisable later.
  explicit Buffer(std::string_view text = "", std::size_t size = kMaxPath)
      : size_(std::max(size, text.size() + 1)), bytes_(size_ + kGuard, '#') {
    std::copy(text.begin(), text.end(), bytes_.begin());
    bytes_[text.size()] = '\0';
  }
  char* data() { return bytes_.data(); }
  std::string text() const { return std::string(bytes_.data()); }
  // Looks only at the bytes from size_ on. What lies between the terminating zero and size_
  // belongs to the function under test, which may change it freely.
  bool guardIntact() const {
    return std::all_of(bytes_.begin() + size_, bytes_.end(), [](char c) { return c == '#'; });
  }

 private:
  static constexpr std::size_t kGuard = 64;
  // Must stay declared before bytes_: members are initialized in declaration order, and the
  // initializer of bytes_ reads size_.
  std::size_t size_;
  std::vector<char> bytes_;
};

// The character comes first and the count second, the reverse of the std::string constructor.
// Swapped arguments would still compile, because both types convert to each other.
std::string Repeat(char c, std::size_t count) { return std::string(count, c); }

// `expected` is the whole text left in the buffer and is compared for false results too.
struct InPlaceCase {
  std::string path;
  bool result;
  std::string expected;
};

TEST(ShellPathEmulation, StripToRootKeepsDriveShareOrBackslash) {
  const std::vector<InPlaceCase> cases = {
      {"C:\\a\\b", true, "C:\\"},
      {"C:\\", true, "C:\\"},
      {"c:\\a\\b\\", true, "c:\\"},
      {"\\a\\b", true, "\\"},
      {"\\", true, "\\"},
      {"\\home\\u\\proj\\bin\\a.dll", true, "\\"},
      {"\\\\server\\share\\x\\y", true, "\\\\server\\share"},
      {"\\\\server\\share\\", true, "\\\\server\\share"},
      {"\\\\server\\share", true, "\\\\server\\share"},
      // "\\server\" is no root: the trailing backslash goes.
      {"\\\\server\\", true, "\\\\server"},
      {"\\\\server", true, "\\\\server"},
      {"\\\\", true, "\\\\"},
      // A drive without a backslash is no root; the text is cut as far as it went.
      {"C:", false, "C:"},
      {"C:foo", false, "C:"},
      {"C:foo\\bar", false, "C:"},
      {"a\\b", false, ""},
      {"..\\a", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    Buffer buffer(c.path);
    EXPECT_EQ(StripToRoot(buffer.data()), c.result) << c.path;
    EXPECT_EQ(buffer.text(), c.expected) << c.path;
  }
}

TEST(ShellPathEmulation, StripPathKeepsLastComponent) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\a\\b.txt", "b.txt"},
      {"C:\\a\\b\\", "b\\"},
      {"C:\\a\\\\b", "b"},
      {"C:\\a\\b\\\\", "b\\\\"},
      {"C:\\", "C:\\"},
      {"C:", "C:"},
      {"C:foo", "foo"},
      {"\\\\server\\share", "share"},
      {"\\\\server\\share\\", "share\\"},
      {"\\home\\u\\x", "x"},
      {"a/b", "b"},
      {"b.txt", "b.txt"},
      {"\\", "\\"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases) {
    Buffer buffer(path);
    StripPath(buffer.data());
    EXPECT_EQ(buffer.text(), expected) << path;
  }
}

TEST(ShellPathEmulation, FindExtensionPointsAtLastDotOfLastComponent) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\a\\web.config", ".config"},
      {"C:\\a.b\\readme", ""},
      {"archive.tar.gz", ".gz"},
      {".gitignore", ".gitignore"},
      {"file.", "."},
      {"a..b", ".b"},
      {"my file.txt", ".txt"},
      {"file.t x", ""},  // an extension holds no space
      {"dir.x\\", ""},
      {"\\home\\u\\p.d\\web.config", ".config"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases) {
    const char* extension = FindExtension(path.c_str());
    // ASSERT ends the test here, because building a std::string from a null pointer on the next
    // line would be undefined.
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(std::string(extension), expected) << path;
    // The result must point into the given path: adding the extension's length has to land on the
    // path's own terminating zero. A pointer to some separate empty text would pass the comparison
    // above but fail this one.
    EXPECT_EQ(extension + std::string(extension).size(), path.c_str() + path.size()) << path;
  }
}

// A ".." removes the step before it together with one backslash, and never the root: C:\a\..\..\b
// loses a, the second ".." finds nothing to remove, and C:\b remains. An empty step between
// doubled backslashes counts as a step, so in C:\a\\..\b the ".." removes only that and a stays.
// Relative paths that climb out of their first step come back rooted, as a\..\b does with \b.
TEST(ShellPathEmulation, CanonicalizeResolvesDotSteps) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A:\\name_1\\.\\name_2\\..\\name_3", "A:\\name_1\\name_3"},
      {"A:\\name_1\\..\\name_2\\.\\name_3", "A:\\name_2\\name_3"},
      {"A:\\name_1\\name_2\\.\\name_3\\..\\name_4", "A:\\name_1\\name_2\\name_4"},
      {"A:\\name_1\\.\\name_2\\.\\name_3\\..\\name_4\\..", "A:\\name_1\\name_2"},
      {"C:\\..", "C:\\"},
      {"C:\\a\\..", "C:\\"},
      {"C:\\a\\..\\..\\b", "C:\\b"},
      {"C:\\a\\b\\..\\", "C:\\a\\"},
      {"C:\\a\\b\\.\\", "C:\\a\\b\\"},
      {"C:\\a\\.", "C:\\a"},  // a final "." takes its backslash along
      {"C:\\.", "C:\\"},
      {"C:", "C:\\"},
      {"C:..", "C:.."},
      {"\\home\\u\\proj\\.\\bin\\a.dll", "\\home\\u\\proj\\bin\\a.dll"},
      {"\\home\\u\\proj\\..\\x", "\\home\\u\\x"},
      {"\\..\\b", "\\b"},
      {"\\a\\..\\b", "\\b"},
      // More ".." than steps: only the root stays.
      {"..\\a", "\\a"},
      {"a\\..\\b", "\\b"},
      {"a\\..", "\\"},
      {"..", "\\"},
      {".", "\\"},
      {".\\", "\\"},
      {"", "\\"},
      {".\\a", "a"},
      {"a\\.\\", "a\\"},
      {"\\\\server\\share\\..\\x", "\\\\server\\x"},
      {"\\\\.\\x", "\\\\x"},
      {"\\\\", "\\"},
      // Only "." and ".." are steps; doubled backslashes stay.
      {"C:\\a\\...\\b", "C:\\a\\...\\b"},
      {"C:\\a\\..b", "C:\\a\\..b"},
      {"C:\\a..\\b", "C:\\a..\\b"},
      {"C:\\a\\.hidden\\b", "C:\\a\\.hidden\\b"},
      {"C:\\a\\\\b", "C:\\a\\\\b"},
      {"C:\\a\\\\..\\b", "C:\\a\\b"},
      {"C:/a/../b", "C:/a/../b"},
  };
  for (const auto& [path, expected] : cases) {
    Buffer out;
    // Every row here succeeds, even the empty path, which yields a single backslash; refusals are
    // covered by the next test.
    EXPECT_TRUE(Canonicalize(out.data(), path.c_str())) << path;
    EXPECT_EQ(out.text(), expected) << path;
  }
}

TEST(ShellPathEmulation, CanonicalizeRefusesPathsOfMaxPathOrMore) {
  // 3 + 256 characters, which with the zero fills the 260 bytes exactly.
  const std::string fits = "C:\\" + Repeat('a', 256);  // 259 characters
  Buffer out;
  EXPECT_TRUE(Canonicalize(out.data(), fits.c_str()));
  EXPECT_EQ(out.text(), fits);
  // The result would fit, but the path itself is too long.
  const std::string tooLong = "C:\\x\\..\\" + Repeat('a', 252);
  Buffer refused("junk");
  EXPECT_FALSE(Canonicalize(refused.data(), tooLong.c_str()));
  EXPECT_EQ(refused.text(), "");
  EXPECT_TRUE(refused.guardIntact());
}

// Shared by the joining and the refusal test; the latter does not read `expected`, since it
// demands a null result and an empty text for its rows.
struct CombineCase {
  std::string directory;
  std::string file;
  std::string expected;  // "" with a null result
};

TEST(ShellPathEmulation, CombineJoinsAndCanonicalizes) {
  const std::vector<CombineCase> cases = {
      {"C:\\p\\", "bin\\a.dll", "C:\\p\\bin\\a.dll"},
      {"C:\\p", "bin\\a.dll", "C:\\p\\bin\\a.dll"},
      {"C:\\p\\", "bin\\*.dll", "C:\\p\\bin\\*.dll"},
      {"C:\\p\\", ".\\bin\\a.dll", "C:\\p\\bin\\a.dll"},
      {"C:\\p\\", "..\\x", "C:\\x"},
      {"C:\\p\\", "x\\", "C:\\p\\x\\"},
      {"C:\\p\\", "", "C:\\p\\"},
      {"C:", "One\\Two\\Three", "C:\\One\\Two\\Three"},
      {"rel\\dir", "file", "rel\\dir\\file"},
      {"", "bin\\a.dll", "bin\\a.dll"},
      {"", "", "\\"},
      // A fully qualified file stands for itself.
      {"C:\\p\\", "D:\\x\\y", "D:\\x\\y"},
      {"C:\\p\\", "\\\\srv\\sh\\x", "\\\\srv\\sh\\x"},
      {"C:\\p\\", "C:foo", "C:foo"},
      {"x", "C:\\a\\..\\b", "C:\\b"},
      // A file rooted at `\` goes below the directory's root.
      {"C:\\p\\q\\", "\\x\\y", "C:\\x\\y"},
      {"\\\\srv\\sh\\p\\", "\\x", "\\\\srv\\sh\\x"},
      {"C:foo", "\\x", "C:\\x"},
      {"a\\b", "\\x", "x"},
      // POSIX-style paths are rooted at `\`.
      {"\\home\\u\\proj\\", "bin\\a.dll", "\\home\\u\\proj\\bin\\a.dll"},
      {"\\home\\u\\proj\\", ".\\bin\\", "\\home\\u\\proj\\bin\\"},
      {"\\home\\u\\proj\\", "\\home\\u\\other\\x.txt", "\\home\\u\\other\\x.txt"},
      {"\\home\\u\\proj", "..\\other\\", "\\home\\u\\other\\"},
  };
  for (const auto& c : cases) {
    Buffer out;
    char* result = Combine(out.data(), c.directory.c_str(), c.file.c_str());
    // Success means the output pointer itself, not just some non-null pointer.
    EXPECT_EQ(result, out.data()) << c.directory << " + " << c.file;
    EXPECT_EQ(out.text(), c.expected) << c.directory << " + " << c.file;
  }
}

TEST(ShellPathEmulation, CombineFailsWhenTheJoinedPathDoesNotFit) {
  const std::string directory = "C:\\" + Repeat('a', 250);  // 253 characters
  Buffer out;
  // 253 characters, one backslash and 5 letters make 259, the longest result that fits; a sixth
  // letter starts the refusals below.
  ASSERT_NE(Combine(out.data(), directory.c_str(), "bbbbb"), nullptr);
  EXPECT_EQ(out.text().size(), 259u);

  const std::vector<CombineCase> refused = {
      {directory, "bbbbbb", ""},                   // 260 characters
      {directory + "\\", "bbbbbb", ""},            // also with its backslash
      {"C:\\" + Repeat('a', 257), "", ""},         // a directory of 260
      {"", "C:\\" + Repeat('a', 257), ""},         // a file of 260
      {"C:\\x", "\\" + Repeat('a', 257), ""},      // below the root: 260
      {"C:\\x\\..\\" + Repeat('a', 255), "", ""},  // too long before canonicalizing
      {"a", "\\", ""},                             // nothing left to join
  };
  // The row that climbs with ".." has 8 + 255 = 263 characters and is refused, although its
  // resolved form would have 258. The last row fails for another reason: "a" has no root and "\"
  // holds nothing behind its backslash, so both sides are empty.
  for (const auto& c : refused) {
    Buffer failed("junk");
    EXPECT_EQ(Combine(failed.data(), c.directory.c_str(), c.file.c_str()), nullptr)
        << c.directory.size() << " + " << c.file;
    EXPECT_EQ(failed.text(), "");
    EXPECT_TRUE(failed.guardIntact());
  }
}

// A single null side acts like an empty text. Two null sides fail, however, whereas two empty
// texts succeed with "\" in the joining test.
TEST(ShellPathEmulation, CombineAcceptsNullForOneSide) {
  Buffer out;
  EXPECT_NE(Combine(out.data(), nullptr, "a\\b"), nullptr);
  EXPECT_EQ(out.text(), "a\\b");
  EXPECT_NE(Combine(out.data(), "C:\\a", nullptr), nullptr);
  EXPECT_EQ(out.text(), "C:\\a");
  // The buffer still holds C:\a from the call before, so the empty text checked next shows that
  // the failure cleared it.
  EXPECT_EQ(Combine(out.data(), nullptr, nullptr), nullptr);
  EXPECT_EQ(out.text(), "");
}

// The two flags become attribute values in the test loop. Rows with a false result expect an empty
// text.
struct RelativeCase {
  std::string from;
  bool fromIsDirectory;
  std::string to;
  bool toIsDirectory;
  bool result;
  std::string expected;
};

// The shared prefix ends at a whole step and ignores letter case: C:\proj and C:\projects share
// only C:\, which gives ..\projects\x\. Each step of `from` below the prefix adds one "..", and a
// file's own name is not counted. From C:\a\b\path to C:\a\x\y\file the steps b and path give
// ..\..\x\y\file for a folder, but only ..\x\y\file for a file. The rest is copied in the spelling
// of `to`.
TEST(ShellPathEmulation, RelativePathToWalksFromTheCommonPrefix) {
  const std::vector<RelativeCase> cases = {
      {"C:\\proj", true, "C:\\proj\\src\\", true, true, ".\\src\\"},
      {"C:\\proj", true, "C:\\proj\\", true, true, ".\\"},
      {"C:\\proj", true, "C:\\proj", true, true, "."},
      {"C:\\PROJ", true, "c:\\proj\\Src\\", true, true, ".\\Src\\"},
      // A from folder with its backslash leaves the relative path without ".".
      {"C:\\proj\\", true, "C:\\proj\\src\\", true, true, "\\src\\"},
      {"C:\\proj", true, "C:\\other\\x\\", true, true, "..\\other\\x\\"},
      {"C:\\proj", true, "C:\\projects\\x\\", true, true, "..\\projects\\x\\"},
      {"C:\\a\\b\\path", true, "C:\\a\\x\\y\\file", false, true, "..\\..\\x\\y\\file"},
      {"C:\\a\\b\\path", false, "C:\\a\\x\\y\\file", false, true, "..\\x\\y\\file"},
      {"c:\\FolderA\\FolderB\\FolderC", true, "c:\\FolderA\\FolderD\\FolderE", true, true,
       "..\\..\\FolderD\\FolderE"},
      {"C:\\a\\b", true, "C:\\a", true, true, ".."},
      {"C:\\a\\b", true, "C:\\", true, true, "..\\.."},
      {"C:\\a\\b", true, "C:\\a\\b\\c.txt", false, true, ".\\c.txt"},
      {"C:\\a\\b", true, "C:\\a\\b", false, true, "..\\b"},
      {"C:\\a\\b\\c.txt", false, "C:\\a\\b\\d.txt", false, true, ".\\d.txt"},
      {"C:\\a\\b", true, "C:\\a\\b\\\\c", true, true, ".\\\\c"},
      {"C:\\", true, "C:\\a\\", true, true, ".\\a\\"},
      {"C:", true, "C:\\a\\", true, true, ".\\a\\"},
      {"\\\\srv\\sh\\a", true, "\\\\srv\\sh\\b\\", true, true, "..\\b\\"},
      {"\\\\srv\\sh", true, "\\\\srv\\sh\\x\\", true, true, ".\\x\\"},
      {"a\\b", true, "a\\b\\c\\", true, true, ".\\c\\"},
      // POSIX-style paths: the shared `\` alone is no common prefix.
      {"\\FolderA\\FolderB\\FolderC", true, "\\FolderA\\FolderD\\FolderE", true, true,
       "..\\..\\FolderD\\FolderE"},
      {"\\home\\u\\proj", true, "\\home\\u\\proj\\bin\\", true, true, ".\\bin\\"},
      {"\\home\\u\\proj", true, "\\home\\u\\proj\\", true, true, ".\\"},
      {"\\home\\u\\proj", true, "\\home\\u\\proj\\bin\\sub\\", true, true, ".\\bin\\sub\\"},
      {"\\home\\u\\proj", true, "\\home\\u\\other\\", true, true, "..\\other\\"},
      {"\\h", true, "\\h\\bin\\", true, true, ".\\bin\\"},
      {"\\h", true, "\\h\\", true, true, ".\\"},
      // No common prefix.
      {"\\FolderA\\FolderB", true, "\\FolderC\\FolderD", true, false, ""},
      {"\\\\FolderA\\FolderB", true, "\\\\FolderC\\FolderD", true, false, ""},
      {"C:\\a", true, "D:\\a", true, false, ""},
      {"C:\\a", true, "\\a\\b", true, false, ""},
      {"a\\b", true, "x\\y", true, false, ""},
      {"", true, "C:\\a", true, false, ""},
  };
  for (const auto& c : cases) {
    // The preloaded text must be gone even in the rows without a common prefix.
    Buffer out("junk");
    // Only bit 16 matters to the function; 128 works as the value for a file because that bit is
    // clear in it.
    EXPECT_EQ(RelativePathTo(out.data(), c.from.c_str(), c.fromIsDirectory ? 16 : 128, c.to.c_str(),
                             c.toIsDirectory ? 16 : 128),
              c.result)
        << c.from << " -> " << c.to;
    EXPECT_EQ(out.text(), c.expected) << c.from << " -> " << c.to;
  }
}

TEST(ShellPathEmulation, RelativePathToRefusesWhatDoesNotFit) {
  const std::string deep = "C:\\x\\" + Repeat('a', 253);  // 258 characters
  Buffer out;
  EXPECT_TRUE(RelativePathTo(out.data(), "C:\\x\\b", 16, deep.c_str(), 16));
  EXPECT_EQ(out.text(), "..\\" + Repeat('a', 253));

  std::string manySteps = "C:";
  // The path itself has only 2 + 99 * 2 = 200 characters, so this row is refused for its result
  // alone: 99 times ".." with 98 backslashes between them is 296, and \b makes 298.
  for (int i = 0; i < 99; ++i) manySteps += "\\a";
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"C:\\x\\b\\c\\d", deep + "a"},  // a result of 263 characters
      {"C:\\x\\b", deep + "aa"},       // a to path of 260
      {deep + "a\\b", "C:\\x\\b"},     // a from path of 261
      {manySteps, "C:\\b"},            // 99 steps up: 298 characters
  };
  // The first row passes both input limits, with a `to` path of 259 characters, but three steps up
  // add 9 characters to the 254 letters. The second and third rows fail on the length of an input.
  for (const auto& [from, to] : refused) {
    Buffer failed("junk");
    EXPECT_FALSE(RelativePathTo(failed.data(), from.c_str(), 16, to.c_str(), 16))
        << from.size() << " -> " << to.size();
    EXPECT_EQ(failed.text(), "");
    EXPECT_TRUE(failed.guardIntact());
  }
}

// Shared by the rename and the add test. In both, a false result goes with `expected` equal to
// `path`.
struct ExtensionCase {
  std::string path;
  std::string extension;
  bool result;
  std::string expected;
};

// The new extension is taken as given, dot included, so an empty one just removes the old. The
// limit applies to the finished text: 3 + 250 letters with .abcde is 259 and fits, with .abcdef it
// is 260 and is refused. A name such as .gitignore is all extension and is replaced whole.
TEST(ShellPathEmulation, RenameExtensionReplacesOrAppends) {
  const std::vector<ExtensionCase> cases = {
      {"web.config", ".config.deploy", true, "web.config.deploy"},
      {"C:\\a\\web.config", ".deploy", true, "C:\\a\\web.deploy"},
      {"C:\\a.b\\readme", ".txt", true, "C:\\a.b\\readme.txt"},
      {"file.", ".txt", true, "file.txt"},
      {".gitignore", ".txt", true, ".txt"},
      {"my file.t x", ".txt", true, "my file.t x.txt"},
      {"C:\\a\\b.txt", "", true, "C:\\a\\b"},
      {"", ".txt", true, ".txt"},
      {"C:\\" + Repeat('a', 250) + ".txt", ".abcde", true, "C:\\" + Repeat('a', 250) + ".abcde"},
      {"C:\\" + Repeat('a', 252), ".txt", true, "C:\\" + Repeat('a', 252) + ".txt"},
      {"C:\\" + Repeat('a', 253), ".txt", false, "C:\\" + Repeat('a', 253)},
      {"C:\\" + Repeat('a', 250) + ".txt", ".abcdef", false, "C:\\" + Repeat('a', 250) + ".txt"},
  };
  for (const auto& c : cases) {
    Buffer buffer(c.path);
    EXPECT_EQ(RenameExtension(buffer.data(), c.extension.c_str()), c.result) << c.path;
    // Checked for refused rows too, so the length has to be known before the old extension is cut;
    // otherwise the path ending in .txt would come back without it.
    EXPECT_EQ(buffer.text(), c.expected) << c.path;
    EXPECT_TRUE(buffer.guardIntact()) << c.path;
  }
}

// False has two causes here: the path already has an extension, for which the lone dot of "file."
// is enough, or the longer text does not fit, as with 3 + 253 + 4 = 260 characters.
TEST(ShellPathEmulation, AddExtensionOnlyWhereThereIsNone) {
  const std::vector<ExtensionCase> cases = {
      {"file", ".txt", true, "file.txt"},
      {"file.doc", ".txt", false, "file.doc"},
      {"file.", ".txt", false, "file."},
      {"", ".txt", true, ".txt"},
      {"file", "", true, "file.exe"},
      {"C:\\a.b\\file", ".txt", true, "C:\\a.b\\file.txt"},
      {"C:\\" + Repeat('a', 252), ".txt", true, "C:\\" + Repeat('a', 252) + ".txt"},
      {"C:\\" + Repeat('a', 253), ".txt", false, "C:\\" + Repeat('a', 253)},
  };
  for (const auto& c : cases) {
    Buffer buffer(c.path);
    EXPECT_EQ(AddExtension(buffer.data(), c.extension.c_str()), c.result) << c.path;
    EXPECT_EQ(buffer.text(), c.expected) << c.path;
    EXPECT_TRUE(buffer.guardIntact()) << c.path;
  }
  // Tested apart from the table because the std::string in ExtensionCase cannot carry a null
  // pointer. Null and an empty extension both lead to .exe.
  Buffer noExtension("setup");
  EXPECT_TRUE(AddExtension(noExtension.data(), nullptr));
  EXPECT_EQ(noExtension.text(), "setup.exe");
}

// Only the last extension goes, so a.tar.gz keeps .tar, and a name that is all extension leaves an
// empty path.
TEST(ShellPathEmulation, RemoveExtensionCutsAtTheDot) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\a\\b.txt", "C:\\a\\b"},
      {"C:\\a.b\\c", "C:\\a.b\\c"},
      {"a.tar.gz", "a.tar"},
      {".gitignore", ""},
      {"file.", "file"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases) {
    Buffer buffer(path);
    RemoveExtension(buffer.data());
    EXPECT_EQ(buffer.text(), expected) << path;
  }
}

// Unlike in ExtensionCase, a false result here expects an empty path, not the original one.
struct AppendCase {
  std::string path;
  std::string more;
  bool result;
  std::string expected;
};

// The difference from Combine shows in C:\a with \b: Append gives C:\a\b, whereas Combine would go
// back to the root and give C:\b. A drive or UNC path in `more` still replaces everything. The
// last two rows sit on the limit: 3 + 250 + 1 + 5 = 259 fits, one letter more does not.
TEST(ShellPathEmulation, AppendAddsAStep) {
  const std::vector<AppendCase> cases = {
      {"name_1\\name_2", "name_3", true, "name_1\\name_2\\name_3"},
      // Leading ".." of the path are dropped by the canonicalization.
      {"..\\path1\\path2", "path3", true, "\\path1\\path2\\path3"},
      {".\\a", "b", true, "a\\b"},
      {"C:\\a", "b", true, "C:\\a\\b"},
      {"C:\\a\\", "b", true, "C:\\a\\b"},
      {"C:\\a", "\\b", true, "C:\\a\\b"},
      {"C:\\a", "b\\", true, "C:\\a\\b\\"},
      {"C:\\a", "..\\b", true, "C:\\b"},
      {"C:\\a", "D:\\x", true, "D:\\x"},
      {"C:\\a", "\\\\srv\\sh", true, "\\\\srv\\sh"},
      {"C:\\a", "", true, "C:\\a"},
      {"C:", "b", true, "C:\\b"},
      {"", "b", true, "b"},
      {"", "", true, "\\"},
      {"\\home\\u", "x.txt", true, "\\home\\u\\x.txt"},
      {"C:\\" + Repeat('a', 250), Repeat('b', 5), true, "C:\\" + Repeat('a', 250) + "\\bbbbb"},
      {"C:\\" + Repeat('a', 250), Repeat('b', 6), false, ""},
  };
  for (const auto& c : cases) {
    Buffer buffer(c.path);
    EXPECT_EQ(Append(buffer.data(), c.more.c_str()), c.result) << c.path << " + " << c.more;
    EXPECT_EQ(buffer.text(), c.expected) << c.path << " + " << c.more;
    EXPECT_TRUE(buffer.guardIntact()) << c.path;
  }
}

// Functions without a result only have to return here. FindExtension hands the null back instead
// of pointing at an empty text, so its callers must check for it before reading.
TEST(ShellPathEmulation, NullArgumentsFailQuietly) {
  Buffer out("junk");
  EXPECT_FALSE(StripToRoot(nullptr));
  StripPath(nullptr);
  RemoveExtension(nullptr);
  EXPECT_EQ(FindExtension(nullptr), nullptr);
  EXPECT_FALSE(Canonicalize(out.data(), nullptr));
  EXPECT_EQ(out.text(), "");
  EXPECT_FALSE(RelativePathTo(out.data(), nullptr, 16, "C:\\a", 16));
  // The path is valid and only the extension is null. This fails, while AddExtension takes a null
  // extension as .exe.
  EXPECT_FALSE(RenameExtension(out.data(), nullptr));
  EXPECT_FALSE(Append(nullptr, "a"));
  EXPECT_FALSE(AddExtension(nullptr, ".txt"));
}

}  // namespace
}  // namespace platform::emulated
