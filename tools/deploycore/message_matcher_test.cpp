#include "message_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using deploycore::cli::IsErrorLine;
using deploycore::cli::MessageNumberOf;
using deploycore::cli::SplitTwoArguments;

TEST(MessageMatcherTest, FindsTheTemplateALineWasFilledFrom) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"Copy /d/web/a.html from ./web/a.html", 1},
      {"Error 13 when copying file ./a to /d/a. Error message: Permission denied.", 2},
      {"Nothing to publish", 3},
      {"Create directory /p/.deploy.", 4},
      {"----- Publish started: Project: Shop.proj, Configuration: release ------", 8},
      {"Applies configuration.", 13},
      {"Copying all files to reference location for publishing process", 18},
      {"Delete error 39 for /d/old. Description: Directory not empty", 19},
      {"Delete /d/old.txt", 20},
      {"Transform /p/web.config using /p/web.config.release.deploy", 21},
      {"Include for deployment:  /p/a.txt", 27},
      {"Up to date /d/a.txt from ./a.txt", 29},
      {"The configuration file /p/w.config is not deployed. Error reading /p/w.config: bad", 34},
      {"The file /p/a.txt is not deployed. Its name differs only in letter case from /p/A.txt, "
       "which is deployed.",
       35},
      // Not a line of the table, or one cut short.
      {"Include for deployment: /p/a.txt", 0},
      {"Nothing to publish.", 0},
      {"No targets found in /p/shop.deploy", 0},
      {"", 0},
  };
  for (const auto& [line, number] : cases) EXPECT_EQ(MessageNumberOf(line), number) << line;
}

TEST(MessageMatcherTest, TellsErrorLinesFromProgressLines) {
  EXPECT_TRUE(IsErrorLine("Error 5 when creating the directory /d/x. Error message: denied"));
  EXPECT_TRUE(IsErrorLine("Delete error 39 for /d/old. Description: Directory not empty"));
  EXPECT_TRUE(IsErrorLine("Xml node platform not found in /p/shop.deploy"));
  EXPECT_TRUE(IsErrorLine("----- Error reading deploy file: /p/shop.deploy, Description: x -----"));
  EXPECT_TRUE(
      IsErrorLine("The attribute \"ignore-assets\" can not have the value maybe. Expected "
                  "values are \"yes\" or \"no\""));
  EXPECT_FALSE(IsErrorLine("----- Publish started: Project: Shop.proj, Configuration: x ------"));
  EXPECT_FALSE(IsErrorLine("Delete /d/error.txt"));
  EXPECT_FALSE(IsErrorLine("Copy /d/Error 1 when copying file from ./Error 1 when copying file"));
  EXPECT_FALSE(IsErrorLine("No targets found in /p/shop.deploy"));
}

TEST(MessageMatcherTest, SplitsTwoArgumentLinesEveryWayTheyFit) {
  using Splits = std::vector<std::pair<std::string_view, std::string_view>>;
  EXPECT_EQ(SplitTwoArguments(1, "Copy /d/a from ./a"), (Splits{{"/d/a", "./a"}}));
  EXPECT_EQ(SplitTwoArguments(1, "Copy /d/x from y from ./x from y"),
            (Splits{{"/d/x", "y from ./x from y"},
                    {"/d/x from y", "./x from y"},
                    {"/d/x from y from ./x", "y"}}));
  EXPECT_EQ(SplitTwoArguments(21, "Transform a using b"), (Splits{{"a", "b"}}));
  EXPECT_TRUE(SplitTwoArguments(1, "Delete /d/a").empty());
  EXPECT_TRUE(SplitTwoArguments(20, "Delete /d/a").empty()) << "one argument only";
}

}  // namespace
