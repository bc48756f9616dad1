/*
 * Holds the message table, the filling of its templates and the printing of the results to their
 * expected forms. The table is compared with the rows parsed from docs/messages.md in both
 * directions, so neither can change alone. The CreateMessage and CreateHostMessage tests run lists
 * of made and expected texts. The printer tests put a StdOutPrinter over a RecordingPrinter and
 * compare the recorded pairs of level and text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "messages/recording_printer_test_support.h"
#include "messages/std_out_printer.h"
#include "platform/native_path.h"

namespace deploycore {
namespace {

/// One row of the table in docs/messages.md.
struct DocumentedMessage {
  int number = 0;
  std::string text;
  std::string levels;
};

/// The rows of the message table in docs/messages.md, as written: a row is
/// "| No. | `Text` | Level | When |".
std::vector<DocumentedMessage> DocumentedMessages() {
  std::ifstream in(std::string(DEPLOYCORE_SOURCE_DIR) + "/docs/messages.md", std::ios::binary);
  // Not fatal, as ASSERT cannot be used in a function that returns a value; without the file the
  // loop reads nothing and no rows come back.
  EXPECT_TRUE(in) << "docs/messages.md not found";
  std::vector<DocumentedMessage> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t at = 2;
    // Only a digit right after `| ` makes a row, so headings, the separator row and prose are
    // passed over. The size is tested before line[at] is read.
    if (line.rfind("| ", 0) != 0 || line.size() <= at ||
        std::isdigit(static_cast<unsigned char>(line[at])) == 0) {
      continue;
    }
    DocumentedMessage row;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0) {
      // Builds the number digit by digit and moves `at` behind it: `12` gives 1, then 1 * 10 + 2 =
      // 12.
      row.number = row.number * 10 + (line[at++] - '0');
    }
    // For a row that starts | 7 | `Copy %1` | out |, `at` and textStart are both 3, the text
    // begins at 7 and textEnd is 14, which leaves 14 - 3 - 4 = 7 characters.
    const std::size_t textStart = line.find(" | `", at);
    const std::size_t textEnd = line.find("` | ", textStart == std::string::npos ? 0 : textStart);
    EXPECT_EQ(textStart, at) << "a row without its text: " << line;
    if (textStart != at || textEnd == std::string::npos) continue;
    row.text = line.substr(textStart + 4, textEnd - textStart - 4);
    const std::size_t levelsEnd = line.find(" | ", textEnd + 4);
    EXPECT_NE(levelsEnd, std::string::npos) << "a row without its level: " << line;
    if (levelsEnd == std::string::npos) continue;
    row.levels = line.substr(textEnd + 4, levelsEnd - textEnd - 4);
    rows.push_back(row);
  }
  return rows;
}

/// The doc's levels ("out", "verbose, debug", "-" for never printed) as the
/// table's bits; nullopt for a word that is no level.
std::optional<unsigned> LevelsOf(const std::string& written) {
  // No bits at all is a valid answer, distinct from the nullopt of an unknown word.
  if (written == "-") return 0u;
  unsigned levels = 0;
  std::size_t start = 0;
  while (start <= written.size()) {
    // find gives npos for the last word, and min turns that into the end of the text.
    const std::size_t end = std::min(written.find(", ", start), written.size());
    const std::string level = written.substr(start, end - start);
    if (level == "out") {
      levels |= kPrintedOut;
    } else if (level == "verbose") {
      levels |= kPrintedVerbose;
    } else if (level == "debug") {
      levels |= kPrintedDebug;
    } else {
      // One unknown word spoils the whole cell. An empty text ends here too, since the loop runs
      // once with an empty word.
      return std::nullopt;
    }
    // Skips the comma and the space. For `verbose, debug` start goes 0, 9, 16, and 16 is past the
    // size of 14, so the loop ends.
    start = end + 2;
  }
  return levels;
}

// Walks the document against the table first, then the table's numbers against the document; the
// first pass alone would miss a message that has no row.
TEST(MessageTable, IsTheTableOfTheMessagesDocument) {
  const std::vector<DocumentedMessage> documented = DocumentedMessages();
  std::set<int> inDocument;
  int previous = 0;
  for (const DocumentedMessage& row : documented) {
    EXPECT_TRUE(inDocument.insert(row.number).second) << row.number << " is documented twice";
    EXPECT_GT(row.number, previous) << "the document lists " << row.number << " out of order";
    previous = row.number;
    EXPECT_EQ(GetMessageTemplate(row.number), row.text) << row.number;
    const std::optional<unsigned> levels = LevelsOf(row.levels);
    EXPECT_TRUE(levels) << row.number << ": \"" << row.levels << "\" is no level";
    // A failed EXPECT_TRUE does not stop the test, so the optional is tested again before it is
    // dereferenced.
    if (levels) {
      EXPECT_EQ(MessageLevels(row.number), *levels) << row.number;
    }
  }
  for (const int number : MessageNumbers()) {
    EXPECT_EQ(inDocument.count(number), 1u) << "message " << number << " is not documented";
  }
  EXPECT_EQ(MessageTableSize(), static_cast<int>(documented.size()));
  EXPECT_EQ(MessageTableSize(), static_cast<int>(MessageNumbers().size()));
}

TEST(MessageTable, ANumberInAGapOrBeyondHasNoTemplate) {
  const std::vector<int>& numbers = MessageNumbers();
  ASSERT_FALSE(numbers.empty());
  const std::set<int> used(numbers.begin(), numbers.end());
  // Numbers running from 1 to n without a gap would be as many as the last number says; fewer mean
  // that the loop below meets unused ones.
  ASSERT_LT(static_cast<int>(used.size()), numbers.back()) << "the numbers have gaps";
  for (int number = -1; number <= numbers.back() + 2; ++number) {
    const bool hasOne = used.count(number) != 0;
    EXPECT_EQ(GetMessageTemplate(number).empty(), !hasOne) << number;
    if (!hasOne) {
      EXPECT_EQ(MessageLevels(number), 0u) << number;
      EXPECT_EQ(PathPlaceholders(number), 0u) << number;
    }
  }
}

TEST(CreateMessage, FillsPlaceholdersInOrder) {
  struct Case {
    std::string made;
    std::string expected;
  };
  // A placeholder without an argument stays, and an argument without a placeholder is ignored.
  // Arguments go in one after the other: `a%2b` first gives `Copy a%2b from %2`, then c replaces
  // both %2, which gives `Copy acb from c`.
  const std::vector<Case> cases = {
      {CreateMessage(kMessageCreateDirectory), "Create directory %1."},
      {CreateMessage(kMessageAppliesConfiguration, "x"), "Applies configuration."},
      {CreateMessage(kMessageCopy, "a%2b", "c"), "Copy acb from c"},
      {CreateMessage(kMessageCreateDirectoryFailed, 5, "D:\\x", "Access is denied."),
       "Error 5 when creating the directory D:\\x. Error message: Access is denied."},
      {CreateMessage(kMessageTargetWithoutName, std::nullopt),
       "The target (none) can not be deployed. The required attribute \"name\" is missing in "
       "the deploy file."},
      {CreateMessage(kMessageCopyFailed, 0, "b"),
       "Error 0 when copying file b to %3. Error message: %4."},
      {CreateMessage(kMessageRuleFound, "default", "C:\\p\\a.txt", "surplus"),
       "Rule default found C:\\p\\a.txt"},
      {CreateMessage(kMessageDelete, std::string("%1")), "Delete %1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.made, c.expected);
}

TEST(CreateMessage, ArgumentsThatBringPlaceholdersOrPercentSigns) {
  struct Case {
    std::string made;
    std::string expected;
  };
  // In the first case %1 becomes %2, both %2 become %3, all three %3 become %4, and all four %4
  // become x. A placeholder whose turn has passed stays, like the %1 brought by a second argument.
  // A char and a bool are filled in as numbers, a null pointer and an empty optional as (none).
  const std::vector<Case> cases = {
      {CreateMessage(kMessageChangeAttribute, "%2", "%3", "%4", "x"),
       "Change attribute x/x from x to x"},
      {CreateMessage(kMessageChangeAttribute, "a", "%1", "%9", "%"),
       "Change attribute a/%1 from %9 to %"},
      {CreateMessage(kMessageCopy, "100%", "50%2"), "Copy 100% from 50%2"},
      {CreateMessage(kMessageCopy, "%", "2"), "Copy % from 2"},
      {CreateMessage(kMessageCopy, "a", "%1"), "Copy a from %1"},
      {CreateMessage(kMessageAddAttribute, "p", "n"), "Add attribute p/n value %3"},
      {CreateMessage(kMessageCopyFailed, -7, 'A', true, 4294967295u),
       "Error -7 when copying file 65 to 1. Error message: 4294967295."},
      {CreateMessage(kMessageTransform, std::optional<std::string>(),
                     std::optional<std::string>("t")),
       "Transform (none) using t"},
      {CreateMessage(kMessageDelete, static_cast<const char*>(nullptr)), "Delete (none)"},
      {CreateMessage(kMessageDelete, std::string_view("a\\b")), "Delete a\\b"},
      {CreateMessage(kMessageNothingToPublish, "surplus"), "Nothing to publish"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.made, c.expected);
}

using testing_support::PrinterLevels;
using testing_support::RecordingPrinter;
using Lines = std::vector<std::pair<std::string, std::string>>;

/// A host printer that takes no debug lines.
constexpr PrinterLevels kNoDebug{true, true, false};

// The calls can be chained because each returns the printer. Plain verbose adds no line end, and
// the refused debug line leaves no record.
TEST(StdOutPrinterTest, ForwardsEachLevelWithLineEnds) {
  RecordingPrinter host(kNoDebug);
  StdOutPrinter printer(host.host());
  printer.outLine("a").verbose("b").verboseLine("c").debugLine("dropped: no debug level");
  const Lines expected = {{"out", "a\r\n"}, {"verbose", "b"}, {"verbose", "c\r\n"}};
  EXPECT_EQ(host.lines(), expected);
}

TEST(StdOutPrinterTest, TellsWhichLevelsTheHostTakes) {
  EXPECT_FALSE(StdOutPrinter(nullptr).takesOut()) << "no host printer";
  RecordingPrinter host(kNoDebug);
  StdOutPrinter printer(host.host());
  EXPECT_TRUE(printer.takesOut());
  EXPECT_TRUE(printer.takesVerbose());
  EXPECT_FALSE(printer.takesDebug()) << "it takes no debug lines";
}

// Prints the same four messages twice, first as texts made by the caller and then through the
// helpers, and compares the two records.
TEST(StdOutPrinterTest, PrintLineHelpersPrintWhatTheLineOperationsPrint) {
  RecordingPrinter all;
  StdOutPrinter printer(all.host());
  printer.outLine(CreateHostMessage(kMessageCreateDirectoryFailed, 5, "\\d\\x", "denied"));
  printer.verboseLine(CreateHostMessage(kMessageUpToDate, "\\d\\a.txt", ".\\a.txt"));
  printer.debugLine(CreateHostMessage(kMessageRuleFound, "existing", "\\d\\a.txt"));
  printer.debugLine(CreateHostMessage(kMessageCreateDirectory));
  // A copy, since lines() hands out a reference to the list that clear() empties next.
  const Lines byLineOperations = all.lines();
  all.clear();
  PrintOutLine(printer, kMessageCreateDirectoryFailed, 5, "\\d\\x", "denied");
  PrintVerboseLine(printer, kMessageUpToDate, "\\d\\a.txt", ".\\a.txt");
  PrintDebugLine(printer, kMessageRuleFound, "existing", "\\d\\a.txt");
  PrintDebugLine(printer, kMessageCreateDirectory);
  EXPECT_EQ(all.lines(), byLineOperations);
  // Two empty records would be equal as well, so the count is checked; it must also hold before
  // element 1 is read.
  ASSERT_EQ(all.lines().size(), 4u);
#if !defined(_WIN32)
  EXPECT_EQ(all.lines()[1].second, "Up to date /d/a.txt from ./a.txt\r\n");
#endif

  RecordingPrinter host(kNoDebug);
  StdOutPrinter withoutDebug(host.host());
  PrintDebugLine(withoutDebug, kMessageRuleFound, "existing", "\\d\\a.txt");
  PrintVerboseLine(withoutDebug, kMessageNothingToPublish);
  const Lines expected = {{"verbose", "Nothing to publish\r\n"}};
  EXPECT_EQ(host.lines(), expected);
}

TEST(StdOutPrinterTest, PrintsOnlyToTheHostPrinterItWasMadeWith) {
  RecordingPrinter one;
  RecordingPrinter two;
  StdOutPrinter first(one.host());
  StdOutPrinter second(two.host());
  first.outLine("a");
  second.verboseLine("b");
  first.debugLine("c");
  StdOutPrinter(nullptr).outLine("dropped");
  const Lines toOne = {{"out", "a\r\n"}, {"debug", "c\r\n"}};
  const Lines toTwo = {{"verbose", "b\r\n"}};
  EXPECT_EQ(one.lines(), toOne);
  EXPECT_EQ(two.lines(), toTwo);
}

// Paths get the host's form when a message is made, not when it is printed, so the printer passes
// slashes and backslashes through untouched.
TEST(StdOutPrinterTest, SendsTheTextAsItIs) {
  RecordingPrinter host;
  StdOutPrinter(host.host()).out("Change attribute add/value from C:\\a to D:\\b");
  ASSERT_EQ(host.lines().size(), 1u);
  EXPECT_EQ(host.lines()[0].second, "Change attribute add/value from C:\\a to D:\\b");
}

/// Only the placeholders that take a path get the host's form; a value or a
/// name keeps every backslash it holds.
TEST(CreateHostMessage, ShowsOnlyPathsInTheHostsForm) {
  struct Case {
    std::string made;
    std::string expected;
  };
  const std::string p = platform::ToHostText("\\p\\a.txt");
  // Whether an argument is turned depends on its placeholder, not on its looks: `C:\inetpub\dev`
  // is an attribute value here and stays, while `.\a.txt` in a copy is turned. In the last case
  // the first path becomes `%2/x` on POSIX, then the second fills both %2: `Copy /p/a.txt/x from
  // /p/a.txt`.
  const std::vector<Case> cases = {
      {CreateHostMessage(kMessageCopy, "\\p\\a.txt", ".\\a.txt"),
       "Copy " + p + " from " + platform::ToHostText(".\\a.txt")},
      {CreateHostMessage(kMessageChangeAttribute, "configuration/add", "value", "C:\\inetpub\\dev",
                         "D:\\sites\\shop"),
       "Change attribute configuration/add/value from C:\\inetpub\\dev to D:\\sites\\shop"},
      {CreateHostMessage(kMessageAddAttribute, "a", "path", "x\\y"),
       "Add attribute a/path value x\\y"},
      {CreateHostMessage(kMessagePreserveAttribute, "a", "path", "x\\y"),
       "Preserve attribute a/path value is x\\y"},
      {CreateHostMessage(kMessageTargetWithoutName, "a\\b"),
       "The target a\\b can not be deployed. The required attribute \"name\" is missing in the "
       "deploy file."},
      {CreateHostMessage(kMessageBadPlatformName, "a\\b"),
       "The platform name a\\b can not be used as a folder name."},
      {CreateHostMessage(kMessageBadConfigurationName, "..\\x"),
       "The configuration name ..\\x can not be used as a folder name."},
      {CreateHostMessage(kMessageCopyFailed, 5, ".\\a.txt", "\\p\\a.txt", "a\\b"),
       "Error 5 when copying file " + platform::ToHostText(".\\a.txt") + " to " + p +
           ". Error message: a\\b."},
      {CreateHostMessage(kMessageConfigFileUnreadable, "\\p\\a.txt", "\\p\\a.txt", "at 1\\2"),
       "The configuration file " + p + " is not deployed. Error reading " + p + ": at 1\\2"},
      // Filled in turn: an argument that brings a placeholder.
      {CreateHostMessage(kMessageCopy, "%2\\x", "\\p\\a.txt"),
       "Copy " + p + platform::ToHostText("\\x") + " from " + p},
  };
  for (const auto& c : cases) EXPECT_EQ(c.made, c.expected);
#if !defined(_WIN32)
  EXPECT_EQ(CreateHostMessage(kMessageDelete, "\\p\\a.txt"), "Delete /p/a.txt");
#endif
}

}  // namespace
}  // namespace deploycore
