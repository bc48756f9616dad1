#include "messages/message_table.h"

#include <vector>

namespace deploycore {

namespace {

/// Which placeholders take a path: bit k-1 stands for %k.
constexpr unsigned kNoPath = 0;
// Masks are joined with |: a template whose %1 and %2 are paths has 1 | 2 = 3, and FillInOnePass
// tests that value against 1u << (k - 1) for each %k.
constexpr unsigned kPath1 = 1u << 0;
constexpr unsigned kPath2 = 1u << 1;
constexpr unsigned kPath3 = 1u << 2;
constexpr unsigned kPath4 = 1u << 3;

constexpr unsigned kNever = 0;
constexpr unsigned kOut = kPrintedOut;
constexpr unsigned kVerbose = kPrintedVerbose;
constexpr unsigned kDebug = kPrintedDebug;

struct MessageEntry {
  int number;
  const char* text;
  unsigned pathPlaceholders;
  unsigned levels;
};

/// Every template with its number, the placeholders that take a path and the
/// levels it is printed at. Paths are the placeholders filled with a file or
/// folder; names, values, error texts and the transform file's element paths
/// are not.
constexpr MessageEntry kEntries[] = {
    {kMessageCopy, "Copy %1 from %2", kPath1 | kPath2, kVerbose},
    {kMessageCopyFailed, "Error %1 when copying file %2 to %3. Error message: %4.", kPath2 | kPath3,
     kOut},
    {kMessageNothingToPublish, "Nothing to publish", kNoPath, kVerbose},
    {kMessageCreateDirectory, "Create directory %1.", kPath1, kVerbose | kDebug},
    {kMessageCreateDirectoryFailed, "Error %1 when creating the directory %2. Error message: %3",
     kPath2, kOut},
    {kMessageNoDeployFile, "----- Skipping deployment. There is no deploy file: %1.", kPath1,
     kNever},
    {kMessageDeployFileUnreadable, "----- Error reading deploy file: %1, Description: %2 -----",
     kPath1, kOut},
    {kMessagePublishStarted, "----- Publish started: Project: %1, Configuration: %2 ------", kPath1,
     kOut},
    {kMessageTargetWithoutName,
     "The target %1 can not be deployed. The required attribute \"name\" is missing in the "
     "deploy file.",
     kNoPath, kOut},
    {kMessageBadDeployValue,
     "The attribute \"deploy\" can not have the value %1. Expected values are \"all-files\", "
     "\"build-result\" or \"all\"",
     kNoPath, kOut},
    {kMessageBadIgnoreAssetsValue,
     "The attribute \"ignore-assets\" can not have the value %1. Expected values are \"yes\" or "
     "\"no\"",
     kNoPath, kOut},
    {kMessageVerifies, "Verifies %1.", kPath1, kDebug},
    {kMessageAppliesConfiguration, "Applies configuration.", kNoPath, kDebug},
    {kMessageCollectsFiles, "Collects files.", kNoPath, kDebug},
    {kMessagePlanExecution, "Plan execution.", kNoPath, kDebug},
    {kMessageTransformsConfigurationFiles, "Transforms configuration files.", kNoPath, kNever},
    {kMessageCleanup, "Cleanup reference location for publishing process", kNoPath, kOut},
    {kMessageCopyingAllFiles, "Copying all files to reference location for publishing process",
     kNoPath, kOut},
    {kMessageDeleteFailed, "Delete error %1 for %2. Description: %3", kPath2, kOut},
    {kMessageDelete, "Delete %1", kPath1, kVerbose},
    {kMessageTransform, "Transform %1 using %2", kPath1 | kPath2, kVerbose},
    {kMessageAddNode, "Add node %1", kNoPath, kVerbose},
    {kMessageChangeAttribute, "Change attribute %1/%2 from %3 to %4", kNoPath, kVerbose},
    {kMessageAddAttribute, "Add attribute %1/%2 value %3", kNoPath, kVerbose},
    {kMessagePreserveAttribute, "Preserve attribute %1/%2 value is %3", kNoPath, kVerbose},
    {kMessageExclude, "Exclude from deployment: %1", kPath1, kVerbose | kDebug},
    {kMessageInclude, "Include for deployment:  %1", kPath1, kDebug},
    {kMessageRuleFound, "Rule %1 found %2", kPath2, kDebug},
    {kMessageUpToDate, "Up to date %1 from %2", kPath1 | kPath2, kVerbose},
    {kMessageNoTransformation, "No transofrmation. Reason: up to date %1", kPath1, kDebug},
    {kMessageOutsideDestination,
     "The file %1 is not deployed. Its destination %2 lies outside the destination folder %3.",
     kPath1 | kPath2 | kPath3, kOut},
    {kMessageBadPlatformName, "The platform name %1 can not be used as a folder name.", kNoPath,
     kOut},
    {kMessageBadConfigurationName, "The configuration name %1 can not be used as a folder name.",
     kNoPath, kOut},
    {kMessageConfigFileUnreadable,
     "The configuration file %1 is not deployed. Error reading %2: %3", kPath1 | kPath2, kOut},
    {kMessageNameDiffersInCase,
     "The file %1 is not deployed. Its name differs only in letter case from %2, which is "
     "deployed.",
     kPath1 | kPath2, kOut},
    {kMessageSourceChanged, "The file %1 is not deployed. It changed while it was copied to %2.",
     kPath1 | kPath2, kOut},
    {kMessageSourceFolderUnreadable,
     "Error %1 when reading the directory %2. Error message: %3. The files published from it "
     "are kept.",
     kPath2, kOut},
    {kMessageDestinationFolderUnlisted,
     "Error %1 when listing the destination directory %2. Error message: %3. Nothing below it is "
     "copied or deleted.",
     kPath2, kOut},
    {kMessageUnnamableEntry,
     "The entry %1 in %2 is skipped. Its name holds a backslash, which a Windows path can not "
     "name.",
     kPath2, kOut},
    {kMessageSeveralInOtherCase,
     "No file is named %1, and several files have that name in other letter case: %2. None of "
     "them is used.",
     kPath1, kOut},
    {kMessagePathTooLong,
     "The file %1 is not deployed. The path %2 would be %3 characters long, more than the limit of "
     "%4.",
     kPath1 | kPath2, kOut},
    {kMessagePlatformWithoutName,
     "The platform number %1 in the deploy file %2 can not be deployed. The required attribute "
     "\"name\" is missing.",
     kPath2, kOut},
    {kMessageDeployRuleFindsNoFile,
     "The target %1 of the platform %2 can not be deployed. Its deploy rule \"%3\" finds no file "
     "in %4.",
     kPath4, kOut},
    {kMessageDeployRuleFileMissing,
     "The target %1 of the platform %2 can not be deployed. The file %3 of its deploy rule \"%4\" "
     "is missing or is a folder.",
     kPath3, kOut},
    {kMessageBuildResultMissing,
     "The build result %1 of the target %2 of the platform %3 is missing or is a folder. Its "
     "published copy is kept.",
     kPath1, kOut},
    {kMessageProjectFolderUnreadable,
     "Error %1 when reading the project folder %2. Error message: %3. Nothing is done.", kPath2,
     kOut},
    {kMessageProjectFolderIsAFile, "The project folder %1 is a file. Nothing is done.", kPath1,
     kOut},
    {kMessageNoProjectFolder,
     "No project folder is given for the project file %1. Nothing is done.", kNoPath, kOut},
    {kMessageTopElementDiffers,
     "The configuration file %1 is not deployed. The top element of its transform file %2 is <%3>, "
     "not <%4> as in the configuration file.",
     kPath1 | kPath2, kOut},
    {kMessageWaitingForOtherRun,
     "Another publish into %1 is running. This one waits until it has ended.", kPath1, kOut},
    {kMessageOtherRunPublishing, "Another publish into %1 is running. Nothing was published.",
     kPath1, kOut},
    {kMessageLockFailed, "Error %1 when locking %2. Error message: %3", kPath2, kOut},
    {kMessageStoppedUnexpectedly, "The deployment stopped on an unexpected error: %1.", kNoPath,
     kOut},
};

/// The entries by number; a number without a template has the empty text.
struct Table {
  std::vector<std::string> texts;
  std::vector<unsigned> paths;
  std::vector<unsigned> levels;
  /// The numbers that have a template, lowest first.
  std::vector<int> numbers;
};

const Table& TheTable() {
  static const Table table = [] {
    Table made;
    for (const MessageEntry& entry : kEntries) {
      const auto at = static_cast<std::size_t>(entry.number);
      if (made.texts.size() <= at) {
        made.texts.resize(at + 1);
        made.paths.resize(at + 1);
        made.levels.resize(at + 1);
      }
      made.texts[at] = entry.text;
      made.paths[at] = entry.pathPlaceholders;
      made.levels[at] = entry.levels;
    }
    for (std::size_t number = 1; number < made.texts.size(); ++number) {
      if (!made.texts[number].empty()) made.numbers.push_back(static_cast<int>(number));
    }
    return made;
  }();
  return table;
}

}  // namespace

const std::string& GetMessageTemplate(int number) {
  // Returned by reference, so the empty text too must outlive the call.
  static const std::string none;
  const Table& table = TheTable();
  // The size counts slot 0, so with 45 slots the numbers 1 to 44 pass. The lower bound is tested
  // before the cast, which would turn a negative number into a huge index.
  if (number < 1 || number >= static_cast<int>(table.texts.size())) return none;
  return table.texts[static_cast<std::size_t>(number)];
}

unsigned PathPlaceholders(int number) {
  const Table& table = TheTable();
  // Same range as in GetMessageTemplate; an unknown number yields no path, so CreateHostMessage
  // converts nothing for it.
  if (number < 1 || number >= static_cast<int>(table.paths.size())) return 0;
  return table.paths[static_cast<std::size_t>(number)];
}

unsigned MessageLevels(int number) {
  const Table& table = TheTable();
  if (number < 1 || number >= static_cast<int>(table.levels.size())) return 0;
  return table.levels[static_cast<std::size_t>(number)];
}

const std::vector<int>& MessageNumbers() { return TheTable().numbers; }

int MessageTableSize() { return static_cast<int>(TheTable().numbers.size()); }

}  // namespace deploycore
