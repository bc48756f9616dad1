// A tree whose files and folders go past MAX_PATH (260 characters) and past
// 1,000 characters, published through the loaded library: every file reaches
// the destination, a second run copies nothing, and a stale file that deep is
// deleted. The tree is made and read through the build's own file system,
// which takes paths of any length the system takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "host_library.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "test_host.h"

namespace e2e {
namespace {

constexpr const char* kDeployFile = R"(<?xml version="1.0"?>
<Deploy>
  <Platform name="web">
    <Target name="site" deploy="all" include="site\deep"/>
  </Platform>
</Deploy>
)";

/// `count` folder steps of 200 characters each, the first of letter `first`.
std::string Steps(int count, char first = 'a') {
  std::string steps;
  for (int step = 0; step < count; ++step) {
    steps += std::string(200, static_cast<char>(first + step)) + "\\";
  }
  return steps;
}

class LongPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HostLibrary::Get().loaded()) << HostLibrary::Get().error();
    ASSERT_TRUE(project.folder().valid());
    ASSERT_TRUE(project.write("Shop.proj", "project"));
    ASSERT_TRUE(project.write("shop.deploy", kDeployFile));
    ASSERT_TRUE(project.write("site\\index.html", "index"));
    for (const std::string& name : kFiles) ASSERT_TRUE(writeFile(name, "content of " + name));
    model.targets["site"] = {project.hostPath("site\\"), {}, {}};
  }

  void TearDown() override {
    // The temporary folder's own cleanup may not reach this deep.
    removeTree(project.dir());
  }

  /// Writes `name` below the project folder, making the folders on its way.
  bool writeFile(const std::string& name, const std::string& content) {
    for (std::size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1)) {
      const std::string folder = project.dir() + name.substr(0, at);
      if (!fs.attributes(folder).exists() && !fs.createDirectory(folder)) return false;
    }
    return fs.writeFile(project.dir() + name, content);
  }

  void removeTree(const std::string& folder) {
    for (const platform::DirectoryRow& row : fs.listDirectory(folder, "D")) {
      if (row.name == "." || row.name == "..") continue;
      if (row.attributes.isFolder()) {
        removeTree(folder + row.name + "\\");
        fs.removeDirectory(folder + row.name);
      } else {
        fs.deleteFile(folder + row.name);
      }
    }
  }

  std::string published(const std::string& name) const {
    return project.dir() + ".deploy\\default\\web\\" + name;
  }

  int publish() {
    printer.clear();
    return Publish(project, "Shop.proj", model, printer);
  }

  /// The verbose lines that begin with `start`.
  std::vector<std::string> verboseLines(const std::string& start) const {
    std::vector<std::string> lines;
    for (const std::string& line : printer.linesOf("verbose")) {
      if (line.rfind("verbose " + start, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  const std::vector<std::string> kFiles = {
      "site\\deep\\" + Steps(2) + "past300.txt",
      "site\\deep\\" + Steps(5) + "past1000.txt",
      "site\\deep\\" + Steps(5) + Steps(2, 'x') + "past1400.txt",
  };
  platform::FileSystem& fs = platform::NativeFileSystem();
  FixtureProject project;
  FixtureModel model;
  RecordingPrinter printer;
};

TEST_F(LongPathsTest, DeepTreesArePublishedRerunsCopyNothingAndStaleFilesGo) {
  ASSERT_GT(published(kFiles[0]).size(), 300u);
  ASSERT_GT(project.dir().size() + kFiles[1].size(), 1000u);

  ASSERT_EQ(1, publish());
  const std::vector<std::string> phases = {
      "out ----- Publish started: Project: Shop.proj, Configuration: default ------",
      "out Cleanup reference location for publishing process",
      "out Copying all files to reference location for publishing process"};
  EXPECT_EQ(printer.linesOf("out"), phases);
  EXPECT_EQ(verboseLines("Copy ").size(), kFiles.size() + 1);
  for (const std::string& name : kFiles) {
    EXPECT_EQ(fs.readFile(published(name)), "content of " + name) << name.size();
  }

  ASSERT_EQ(1, publish());
  EXPECT_EQ(printer.linesOf("out"), phases);
  EXPECT_TRUE(verboseLines("Copy ").empty());
  EXPECT_EQ(verboseLines("Up to date ").size(), kFiles.size() + 1 + 5 + 2);

  // A file the project no longer holds, as deep as the deepest.
  const std::string stale = "site\\deep\\" + Steps(5) + Steps(2, 'x') + "stale.txt";
  ASSERT_TRUE(fs.writeFile(published(stale), "stale"));
  ASSERT_EQ(1, publish());
  EXPECT_EQ(printer.linesOf("out"), phases);
  EXPECT_EQ(verboseLines("Delete "),
            std::vector<std::string>{"verbose Delete " + HostText(published(stale))});
  EXPECT_FALSE(fs.attributes(published(stale)).exists());
  EXPECT_TRUE(verboseLines("Copy ").empty());
}

#if !defined(_WIN32)
// A folder whose path is past what the system takes (PATH_MAX on Linux) is
// said, with the system's error, and everything else is published.
TEST_F(LongPathsTest, AFolderPastTheSystemsLimitIsSaidAndTheRestIsPublished) {
  // Made step by step relative to each folder, as only that reaches so deep.
  int fd = ::open(platform::ToNativePath(project.dir() + "site\\deep").c_str(), O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string deep = project.dir() + "site\\deep";
  std::string firstTooLong;
  for (int step = 0; deep.size() < platform::kLongestPath + 400; ++step) {
    const std::string name(200, static_cast<char>('p' + step % 8));
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(fd = next, 0);
    deep += "\\" + name;
    if (firstTooLong.empty() && deep.size() + 1 > platform::kLongestPath) firstTooLong = deep;
  }
  const int file = ::openat(fd, "lost.txt", O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(file, 0);
  ::close(file);
  ::close(fd);

  ASSERT_EQ(1, publish());
  const std::vector<std::string> out = printer.linesOf("out");
  const std::string refused = "out Error " + std::to_string(ENAMETOOLONG) +
                              " when reading the directory " + HostText(firstTooLong);
  EXPECT_EQ(std::count_if(out.begin(), out.end(),
                          [&](const std::string& line) { return line.rfind(refused, 0) == 0; }),
            1)
      << ::testing::PrintToString(out);
  for (const std::string& name : kFiles) {
    EXPECT_EQ(fs.readFile(published(name)), "content of " + name) << name.size();
  }
  EXPECT_EQ(verboseLines("Copy ").size(), kFiles.size() + 1);
  // The rest of the deep tree goes as the system lets it.
  ASSERT_EQ(0, std::system(("rm -rf '" + platform::ToNativePath(project.dir()) + "site/deep/" +
                            std::string(200, 'p') + "'")
                               .c_str()));
}
#endif

}  // namespace
}  // namespace e2e
