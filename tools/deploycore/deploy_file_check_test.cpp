/*
 * Checks a whole deploy file check on small projects: the error for an unreadable file, the choice
 * of file by configuration, and the order and positions of the warnings. CheckProject writes the
 * files and returns the warnings as formatted lines.
 */
#include "deploy_file_check.h"

#include <gtest/gtest.h>

#include "check_test_project.h"
#include "platform/xml/xml_text_encoding.h"

namespace {

using deploycore::cli::testing::CheckProject;
using Lines = std::vector<std::string>;

TEST(DeployFileCheckTest, ADeployFileThatCanNotBeReadIsNoWarning) {
  // A null text means that no deploy file is written. The second text is 18 characters long and
  // ends with both elements open, which gives column 18.
  const std::pair<const char*, const char*> cases[] = {
      {nullptr, "no deploy file "},
      {"<Deploy><Platform>", "can not be read: Start-end tags mismatch at line 1, column 18"},
  };
  for (const auto& [text, error] : cases) {
    CheckProject project;
    if (text) project.write("shop.deploy", text);
    const deploycore::cli::DeployFileCheck check = project.check();
    EXPECT_FALSE(check.readable);
    EXPECT_NE(check.error.find(error), std::string::npos) << check.error;
    EXPECT_TRUE(check.warnings.empty());
  }
}

TEST(DeployFileCheckTest, TheDeployFileOfTheConfigurationInLineOrder) {
  CheckProject project;
  project.write("web\\index.html");
  project.write("shop.deploy", "<Deploy><Platform name=\"p\"/></Deploy>");
  project.write("shop.release.deploy", R"(<Deploy>
  <Platform name="p"><Target name="web" deploy="all-files" include="none" exlude="none"/></Platform>
  <Platform name="q"/>
</Deploy>)");
  // The pattern warning at column 60 comes from the rules check and the name warning at column 75
  // from the name check, which runs first; only sorting puts them in this order.
  EXPECT_EQ(project.warnings("release"),
            (Lines{"shop.release.deploy:2:60: warning: pattern \"none\" of include matches no file",
                   "shop.release.deploy:2:75: warning: unknown attribute \"exlude\" of Target; did "
                   "you mean \"exclude\"?",
                   "shop.release.deploy:3:4: warning: platform \"q\" has no target; publishing it "
                   "empties its destination folder"}));
  // Without a configuration shop.deploy is read, so nothing from the release file may appear.
  EXPECT_EQ(project.warnings(),
            (Lines{"shop.deploy:1:10: warning: platform \"p\" has no target; publishing it "
                   "empties its destination folder"}));
}

TEST(DeployFileCheckTest, AUtf16DeployFileIsPlacedInCharacters) {
  CheckProject project;
  project.write("web\\index.html");
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<Deploy>\r\n"
      "  <Platform name=\"\xC3\xA9t\xC3\xA9\"><Target name=\"web\" deploy=\"all-files\" "
      "exlude=\"x\"/></Platform>\r\n</Deploy>";
  // The two bytes in front are the little-endian UTF-16 byte order mark.
  project.write("shop.deploy", "\xFF\xFE" + platform::xml_detail::Utf8ToUtf16(text, false));
  // Column 62 counts characters. Each of the two accented letters takes two bytes in UTF-8, so
  // counting those bytes would give 64.
  EXPECT_EQ(project.warnings(),
            (Lines{"shop.deploy:3:62: warning: unknown attribute \"exlude\" of Target; did you "
                   "mean \"exclude\"?"}));
}

}  // namespace
