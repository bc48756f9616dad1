/*
 * Checks the matching of printed lines against the real message table, using whole lines as a run
 * would print them. The first test goes from a line to its number, the second from a line to
 * whether it is an error, and the third from a number and a line to the possible argument pairs.
 * Many lines are near misses or hold the wording of another message inside a path, because that is
 * where matching by fixed pieces could go wrong.
 */
#include "message_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "messages/message_table.h"

namespace {

using namespace deploycore;
using deploycore::cli::IsErrorLine;
using deploycore::cli::MessageNumberOf;
using deploycore::cli::SplitTwoArguments;

TEST(MessageMatcherTest, FindsTheTemplateALineWasFilledFrom) {
  // Some lines fit two templates: "Delete error 39 for ..." also fits "Delete %1", and the one
  // with more fixed text must win. The rows with 0 differ from a real line by as little as one
  // space or a full stop.
  const std::vector<std::pair<std::string, int>> cases = {
      {"Copy /d/web/a.html from ./web/a.html", kMessageCopy},
      {"Error 13 when copying file ./a to /d/a. Error message: Permission denied.",
       kMessageCopyFailed},
      {"Nothing to publish", kMessageNothingToPublish},
      {"Create directory /p/.deploy.", kMessageCreateDirectory},
      {"----- Publish started: Project: Shop.proj, Configuration: release ------",
       kMessagePublishStarted},
      {"Applies configuration.", kMessageAppliesConfiguration},
      {"Copying all files to reference location for publishing process", kMessageCopyingAllFiles},
      {"Delete error 39 for /d/old. Description: Directory not empty", kMessageDeleteFailed},
      {"Delete /d/old.txt", kMessageDelete},
      {"Transform /p/web.config using /p/web.config.release.deploy", kMessageTransform},
      {"Include for deployment:  /p/a.txt", kMessageInclude},
      {"Up to date /d/a.txt from ./a.txt", kMessageUpToDate},
      {"The configuration file /p/w.config is not deployed. Error reading /p/w.config: bad",
       kMessageConfigFileUnreadable},
      {"The file /p/a.txt is not deployed. Its name differs only in letter case from /p/A.txt, "
       "which is deployed.",
       kMessageNameDiffersInCase},
      {"The file /p/a.bin is not deployed. It changed while it was copied to /d/a.bin.",
       kMessageSourceChanged},
      {"Error 13 when reading the directory /p/sub/. Error message: Permission denied. The files "
       "published from it are kept.",
       kMessageSourceFolderUnreadable},
      {"Error 13 when listing the destination directory /d/sub/. Error message: Permission "
       "denied. Nothing below it is copied or deleted.",
       kMessageDestinationFolderUnlisted},
      {"The entry a\\b.txt in /p/ is skipped. Its name holds a backslash, which a Windows path can "
       "not "
       "name.",
       kMessageUnnamableEntry},
      // Not a line of the table, or one cut short.
      {"Include for deployment: /p/a.txt", 0},
      {"Nothing to publish.", 0},
      {"No targets found in /p/shop.deploy", 0},
      {"", 0},
  };
  // The line is added to the failure text, since the number alone would not tell which row failed.
  for (const auto& [line, number] : cases) EXPECT_EQ(MessageNumberOf(line), number) << line;
}

// Covers lines from the table as well as one about a missing element, which is recognised by its
// opening text.
TEST(MessageMatcherTest, TellsErrorLinesFromProgressLines) {
  EXPECT_TRUE(IsErrorLine("Error 5 when creating the directory /d/x. Error message: denied"));
  EXPECT_TRUE(IsErrorLine("Delete error 39 for /d/old. Description: Directory not empty"));
  EXPECT_TRUE(IsErrorLine("Xml node platform not found in /p/shop.deploy"));
  EXPECT_TRUE(IsErrorLine("----- Error reading deploy file: /p/shop.deploy, Description: x -----"));
  EXPECT_TRUE(
      IsErrorLine("The attribute \"ignore-assets\" can not have the value maybe. Expected "
                  "values are \"yes\" or \"no\""));
  EXPECT_TRUE(
      IsErrorLine("The file /p/a.bin is not deployed. It changed while it was copied to "
                  "/d/a.bin."));
  EXPECT_TRUE(
      IsErrorLine("The entry a\\b.txt in /p/ is skipped. Its name holds a backslash, which a "
                  "Windows path can not name."));
  EXPECT_TRUE(IsErrorLine("The deployment stopped on an unexpected error: out of memory."));
  // Opens with the same dashes as the unreadable deploy file above, so the dashes alone must not
  // make an error.
  EXPECT_FALSE(IsErrorLine("----- Publish started: Project: Shop.proj, Configuration: x ------"));
  // The word "error" inside a path must not count.
  EXPECT_FALSE(IsErrorLine("Delete /d/error.txt"));
  // Both paths hold the wording of a failed copy, but the first fixed piece has to stand at the
  // start of the line, and this one starts with "Copy".
  EXPECT_FALSE(IsErrorLine("Copy /d/Error 1 when copying file from ./Error 1 when copying file"));
  // Neither a template nor one of the structure texts, so its number is 0 and it counts as no
  // error.
  EXPECT_FALSE(IsErrorLine("No targets found in /p/shop.deploy"));
}

TEST(MessageMatcherTest, SplitsTwoArgumentLinesEveryWayTheyFit) {
  using Splits = std::vector<std::pair<std::string_view, std::string_view>>;
  EXPECT_EQ(SplitTwoArguments(kMessageCopy, "Copy /d/a from ./a"), (Splits{{"/d/a", "./a"}}));
  // " from " stands at offsets 4, 11 and 20 of the text after "Copy ", which gives three pairs in
  // that order. The second is the sensible one, but the text alone cannot show it, so the caller
  // has to choose.
  EXPECT_EQ(SplitTwoArguments(kMessageCopy, "Copy /d/x from y from ./x from y"),
            (Splits{{"/d/x", "y from ./x from y"},
                    {"/d/x from y", "./x from y"},
                    {"/d/x from y from ./x", "y"}}));
  EXPECT_EQ(SplitTwoArguments(kMessageTransform, "Transform a using b"), (Splits{{"a", "b"}}));
  // The number asks for another template than the line was filled from: no pairs, rather than a
  // wrong one.
  EXPECT_TRUE(SplitTwoArguments(kMessageCopy, "Delete /d/a").empty());
  // Here the line does fit its template, but a single placeholder leaves two pieces, not three.
  EXPECT_TRUE(SplitTwoArguments(kMessageDelete, "Delete /d/a").empty()) << "one argument only";
}

}  // namespace
