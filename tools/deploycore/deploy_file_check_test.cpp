/*
 * Runs the deploy file check on small projects made with CheckProject and compares the findings as
 * complete lines: file, line, column, severity, code and text. A test writes the deploy file and
 * the files its targets should find, then asks for the warnings. Columns count from 1, and
 * comparing the whole list also fixes the order of the findings.
 */
#include "deploy_file_check.h"

#include <gtest/gtest.h>

#include "check_test_project.h"
#include "platform/xml/xml_text_encoding.h"

namespace {

using deploycore::cli::testing::CheckProject;
using Lines = std::vector<std::string>;

/// Without a deploy file there is nothing to check; one that is not
/// well-formed is an error that points where the reader stopped.
TEST(DeployFileCheckTest, AMissingDeployFileIsNoFindingAMalformedOneIsAnError) {
  CheckProject project;
  const deploycore::cli::DeployFileCheck missing = project.check();
  EXPECT_FALSE(missing.readable);
  EXPECT_NE(missing.error.find("no deploy file "), std::string::npos) << missing.error;
  EXPECT_TRUE(missing.warnings.empty());

  // The second line is ten characters long, so column 10 is the bracket that ends it. The missing
  // file above only filled the error text, while this one yields a finding of error severity.
  project.write("shop.deploy", "<Deploy>\n<Platform>");
  EXPECT_EQ(project.warnings(),
            (Lines{"shop.deploy:2:10: error[malformed-deploy-file]: the deploy file can not be "
                   "read: Start-end tags mismatch at line 2, column 10"}));
}

TEST(DeployFileCheckTest, TheDeployFileOfTheConfigurationInLineOrder) {
  CheckProject project;
  project.write("web\\index.html");
  project.write("shop.deploy", "<Deploy><Platform name=\"p\"/></Deploy>");
  project.write("shop.release.deploy", R"(<Deploy>
  <Platform name="p"><Target name="web" deploy="all-files" include="none" exlude="none"/></Platform>
  <Platform name="q"/>
</Deploy>)");
  EXPECT_EQ(project.warnings("release"),
            (Lines{"shop.release.deploy:2:60: warning[unmatched-pattern]: pattern \"none\" of "
                   "include matches no file",
                   "shop.release.deploy:2:75: warning[unknown-attribute]: unknown attribute "
                   "\"exlude\" of Target; did "
                   "you mean \"exclude\"?",
                   "shop.release.deploy:3:4: warning[platform-without-targets]: platform \"q\" has "
                   "no target; publishing it "
                   "empties its destination folder"}));
  // Without a configuration the same project reads shop.deploy, and nothing of the release file
  // shows up.
  EXPECT_EQ(project.warnings(), (Lines{"shop.deploy:1:10: warning[platform-without-targets]: "
                                       "platform \"p\" has no target; publishing it "
                                       "empties its destination folder"}));
}

TEST(DeployFileCheckTest, AUtf16DeployFileIsPlacedInCharacters) {
  CheckProject project;
  project.write("web\\index.html");
  // Each accented letter takes two bytes in UTF-8, so exlude would be at column 64 if bytes were
  // counted; in characters it is at 62.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<Deploy>\r\n"
      "  <Platform name=\"\xC3\xA9t\xC3\xA9\"><Target name=\"web\" deploy=\"all-files\" "
      "exlude=\"x\"/></Platform>\r\n</Deploy>";
  // FF FE is the byte order mark of little-endian UTF-16 and has to come first in the file.
  project.write("shop.deploy", "\xFF\xFE" + platform::xml_detail::Utf8ToUtf16(text, false));
  EXPECT_EQ(project.warnings(), (Lines{"shop.deploy:3:62: warning[unknown-attribute]: unknown "
                                       "attribute \"exlude\" of Target; did you "
                                       "mean \"exclude\"?"}));
}

/// A finding is silenced by its code: on the command line, or by a comment
/// of the deploy file on its element's line or the line before.
TEST(DeployFileCheckTest, FindingsAreSilencedByTheirCode) {
  CheckProject project;
  project.write("web\\index.html");
  project.write("shop.deploy", R"(<Deploy><Platform name="p">
  <!-- deploycore: ignore unmatched-pattern -->
  <Target name="web" deploy="all-files" exclude="web\none.txt" />
  <Target name="api" deploy="all-files" exclude="api\none.txt" /> <!-- deploycore: ignore unmatched-pattern, unknown-attribute -->

  <!-- deploycore: ignore unmatched-pattern -->

  <Target name="web" deploy="all-files" exclude="web\gone.txt" exlude="x" />
  <!-- deploycore: ignore unmatched-patterns -->
</Platform></Deploy>)");
  project.write("api\\index.html");
  // Patterns are written with backslashes here but reported with forward slashes.
  EXPECT_EQ(project.warnings(),
            (Lines{"shop.deploy:8:41: warning[unmatched-pattern]: pattern \"web/gone.txt\" of "
                   "exclude matches no file",
                   "shop.deploy:8:64: warning[unknown-attribute]: unknown attribute \"exlude\" of "
                   "Target; did you mean \"exclude\"?",
                   "shop.deploy:9:3: warning[unknown-code]: the ignore comment names "
                   "\"unmatched-patterns\", which is no finding's code"}))
      << "a comment two lines above silences nothing";
  // Codes given this way hold for the whole file. The finding about a wrong ignore comment has a
  // code of its own and is silenced like the others.
  EXPECT_EQ(project.warnings("", deploycore::cli::TargetFiles::Walked(),
                             {"unmatched-pattern", "unknown-code"}),
            (Lines{"shop.deploy:8:64: warning[unknown-attribute]: unknown attribute \"exlude\" of "
                   "Target; did you mean \"exclude\"?"}));
}

}  // namespace
