#include <gtest/gtest.h>

#include <optional>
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

TEST(MessageTable, HoldsTheTemplatesCharacterForCharacter) {
  EXPECT_EQ(MessageTableSize(), 75);
  const std::vector<std::pair<int, std::string>> cases = {
      {kMessageWaitingForOtherRun,
       "Another publish into %1 is running. This one waits until it has ended."},
      {kMessageOtherRunPublishing, "Another publish into %1 is running. Nothing was published."},
      {kMessageLockFailed, "Error %1 when locking %2. Error message: %3"},
      {kMessageCopy, "Copy %1 from %2"},
      {kMessageCopyFailed, "Error %1 when copying file %2 to %3. Error message: %4."},
      {kMessageTargetWithoutName,
       "The target %1 can not be deployed. The required attribute \"name\" is missing in the "
       "deploy file."},
      {kMessageBadDeployValue,
       "The attribute \"deploy\" can not have the value %1. Expected values are \"all-files\", "
       "\"build-result\" or \"all\""},
      {kMessageBadIgnoreAssetsValue,
       "The attribute \"ignore-assets\" can not have the value %1. Expected values are \"yes\" "
       "or \"no\""},
      {kMessageCleanup, "Cleanup reference location for publishing process"},
      {kMessageInclude, "Include for deployment:  %1"},
      {kMessageNoTransformation, "No transofrmation. Reason: up to date %1"},
      {kMessageSeveralInOtherCase,
       "No file is named %1, and several files have that name in other letter case: %2. None of "
       "them is used."},
      {kMessagePathTooLong,
       "The file %1 is not deployed. The path %2 would be %3 characters long, more than the limit "
       "of %4."},
      {kMessagePlatformWithoutName,
       "The platform number %1 in the deploy file %2 can not be deployed. The required attribute "
       "\"name\" is missing."},
      {kMessageDeployRuleFindsNoFile,
       "The target %1 of the platform %2 can not be deployed. Its deploy rule \"%3\" finds no "
       "file in %4."},
      {kMessageDeployRuleFileMissing,
       "The target %1 of the platform %2 can not be deployed. The file %3 of its deploy rule "
       "\"%4\" is missing or is a folder."},
      {kMessageBuildResultMissing,
       "The build result %1 of the target %2 of the platform %3 is missing or is a folder. Its "
       "published copy is kept."},
      {kMessageProjectFolderUnreadable,
       "Error %1 when reading the project folder %2. Error message: %3. Nothing is done."},
      {kMessageProjectFolderIsAFile, "The project folder %1 is a file. Nothing is done."},
      {kMessageNoProjectFolder,
       "No project folder is given for the project file %1. Nothing is done."},
      {kMessageStoppedUnexpectedly, "The deployment stopped on an unexpected error: %1."},
      {kMessageNameDiffersInCase,
       "The file %1 is not deployed. Its name differs only in letter case from %2, which is "
       "deployed."},
      {kMessageTopElementDiffers,
       "The configuration file %1 is not deployed. The top element of its transform file %2 is "
       "<%3>, not <%4> as in the configuration file."},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(GetMessageTemplate(number), text) << number;
  EXPECT_EQ(GetMessageTemplate(0), "");
  EXPECT_EQ(GetMessageTemplate(MessageTableSize() + 1), "");
}

TEST(CreateMessage, FillsPlaceholdersInOrder) {
  struct Case {
    std::string made;
    std::string expected;
  };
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

TEST(StdOutPrinterTest, PrintLineHelpersPrintWhatTheLineOperationsPrint) {
  RecordingPrinter all;
  StdOutPrinter printer(all.host());
  printer.outLine(CreateHostMessage(kMessageCreateDirectoryFailed, 5, "\\d\\x", "denied"));
  printer.verboseLine(CreateHostMessage(kMessageUpToDate, "\\d\\a.txt", ".\\a.txt"));
  printer.debugLine(CreateHostMessage(kMessageRuleFound, "existing", "\\d\\a.txt"));
  printer.debugLine(CreateHostMessage(kMessageCreateDirectory));
  const Lines byLineOperations = all.lines();
  all.clear();
  PrintOutLine(printer, kMessageCreateDirectoryFailed, 5, "\\d\\x", "denied");
  PrintVerboseLine(printer, kMessageUpToDate, "\\d\\a.txt", ".\\a.txt");
  PrintDebugLine(printer, kMessageRuleFound, "existing", "\\d\\a.txt");
  PrintDebugLine(printer, kMessageCreateDirectory);
  EXPECT_EQ(all.lines(), byLineOperations);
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
