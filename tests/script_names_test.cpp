// Files named in Japanese, Greek and with an emoji, published through the
// loaded library: a pattern finds them, they are published under their own
// names, a stale one is deleted and a second run copies nothing. The host
// receives every line in its own encoding (on Windows the ANSI code page,
// with the best fit for what the code page lacks).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_library.h"
#include "platform/file_system.h"
#include "platform/host_text.h"
#include "test_host.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace e2e {
namespace {

const std::string kJapanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt";  // 日本語.txt
const std::string kGreek =
    "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac.txt";  // Ελληνικά.txt
const std::string kEmoji = "smile \xf0\x9f\x98\x80.txt";                     // smile 😀.txt
const std::string kStale = "\xe5\x8f\xa4\xe3\x81\x84.txt";                   // 古い.txt

#if defined(_WIN32)
std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                            static_cast<int>(wide.size()))));
  return wide;
}
#endif

/// Writes a file under its real name, made independently of the library: on
/// Windows through the wide API, from the UTF-8 name.
bool WriteNamed(const std::string& path, const std::string& content) {
#if defined(_WIN32)
  const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool done =
      ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != 0;
  ::CloseHandle(file);
  return done && written == content.size();
#else
  return platform::NativeFileSystem().writeFile(path, content);
#endif
}

/// True when a file of exactly this real name exists.
bool ExistsNamed(const std::string& path) {
#if defined(_WIN32)
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileW(Wide(path).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  const std::wstring wide = Wide(path);
  return wide.substr(wide.find_last_of(L'\\') + 1) == data.cFileName;
#else
  return platform::NativeFileSystem().attributes(path).exists();
#endif
}

class ScriptNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HostLibrary::Get().loaded()) << HostLibrary::Get().error();
    ASSERT_TRUE(project.folder().valid());
    ASSERT_TRUE(project.write("Shop.proj", "project"));
    ASSERT_TRUE(project.write("site\\index.html", "index"));
    ASSERT_TRUE(fs.createDirectory(project.dir() + "docs"));
    for (const std::string& name : {kJapanese, kGreek, kEmoji}) {
      ASSERT_TRUE(WriteNamed(project.dir() + "docs\\" + name, "content of " + name)) << name;
    }
    ASSERT_TRUE(fs.writeFile(project.dir() + "docs\\notes.md", "not matched"));
    model.targets["site"] = {project.hostPath("site\\"), {}, {}};
  }

  void writeDeployFile(const std::string& text) {
    ASSERT_TRUE(fs.writeFile(project.dir() + "shop.deploy", text));
  }

  std::string published(const std::string& name) const {
    return project.dir() + ".deploy\\default\\web\\" + name;
  }

  int publish() {
    printer.clear();
    return Publish(project, "Shop.proj", model, printer);
  }

  /// The lines of `level` that begin with `start`.
  std::vector<std::string> lines(const char* level, const std::string& start) const {
    std::vector<std::string> found;
    for (const std::string& line : printer.linesOf(level)) {
      if (line.rfind(std::string(level) + " " + start, 0) == 0) found.push_back(line);
    }
    return found;
  }

  /// A line as the host receives it, from its text in the library's UTF-8.
  static std::string Received(const std::string& level, const std::string& text) {
    return level + " " + platform::ToHostEncoding(HostText(text));
  }

  platform::FileSystem& fs = platform::NativeFileSystem();
  FixtureProject project;
  FixtureModel model;
  RecordingPrinter printer;
};

TEST_F(ScriptNamesTest, NamesInAnyScriptArePublishedUnderTheirOwnNames) {
  writeDeployFile(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Deploy><Platform name=\"web\">"
      "<Target name=\"site\" deploy=\"all\" include=\"docs\\*.txt\" ignore-assets=\"yes\"/>"
      "</Platform></Deploy>\n");
  ASSERT_EQ(1, publish());
  EXPECT_EQ(lines("out", "").size(), 3u) << ::testing::PrintToString(printer.transcript());
  for (const std::string& name : {kEmoji, kJapanese, kGreek}) {
    EXPECT_TRUE(ExistsNamed(published("docs\\" + name))) << name;
    EXPECT_EQ(fs.readFile(published("docs\\" + name)), "content of " + name) << name;
  }
  const std::vector<std::string> copied = lines("verbose", "Copy ");
  ASSERT_EQ(copied.size(), 4u) << ::testing::PrintToString(copied);
  for (const std::string& name : {kJapanese, kGreek, kEmoji}) {
    const std::string line =
        Received("verbose", "Copy " + published("docs\\" + name) + " from .\\docs\\" + name);
    EXPECT_NE(std::find(copied.begin(), copied.end(), line), copied.end()) << line;
  }
  EXPECT_FALSE(fs.attributes(published("docs\\notes.md")).exists());

  // The published names are the sources' own, as the system lists them.
  std::vector<std::string> listed;
  for (const platform::DirectoryRow& row : fs.listDirectory(published("docs\\"), std::nullopt)) {
    listed.push_back(row.name);
  }
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected = {kJapanese, kGreek, kEmoji};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);

  ASSERT_EQ(1, publish());
  EXPECT_TRUE(lines("verbose", "Copy ").empty());
  EXPECT_EQ(lines("verbose", "Up to date ").size(), 4u);

  ASSERT_TRUE(WriteNamed(published("docs\\" + kStale), "stale"));
  ASSERT_EQ(1, publish());
  EXPECT_EQ(lines("verbose", "Delete "), std::vector<std::string>{Received(
                                             "verbose", "Delete " + published("docs\\" + kStale))});
  EXPECT_FALSE(ExistsNamed(published("docs\\" + kStale)));
  EXPECT_TRUE(lines("verbose", "Copy ").empty());

#if defined(_WIN32)
  // Every line is valid in the host's code page.
  for (const std::string& line : printer.transcript()) {
    EXPECT_GT(::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, line.data(),
                                    static_cast<int>(line.size()), nullptr, 0),
              0)
        << line;
  }
#endif
}

#if defined(_WIN32)
// A deploy file in another encoding than UTF-8 says so in its declaration.
TEST_F(ScriptNamesTest, TheDeployFileIsReadInTheEncodingItDeclares) {
  const std::string cafe = "caf\xc3\xa9.txt";  // café.txt
  ASSERT_TRUE(WriteNamed(project.dir() + "docs\\" + cafe, "coffee"));
  writeDeployFile(
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Deploy><Platform name=\"web\">"
      "<Target name=\"site\" deploy=\"all\" include=\"docs\\caf\xe9*\" ignore-assets=\"yes\"/>"
      "</Platform></Deploy>\n");
  ASSERT_EQ(1, publish());
  EXPECT_TRUE(ExistsNamed(published("docs\\" + cafe)));
  EXPECT_EQ(lines("verbose", "Copy ").size(), 2u) << ::testing::PrintToString(printer.transcript());
}
#endif

}  // namespace
}  // namespace e2e
