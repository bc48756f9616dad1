#include "messages/message_table.h"

#include <vector>

namespace deploycore {

namespace {

/// Which placeholders take a path: bit k-1 stands for %k.
constexpr unsigned kNoPath = 0;
constexpr unsigned kPath1 = 1u << 0;
constexpr unsigned kPath2 = 1u << 1;
constexpr unsigned kPath3 = 1u << 2;
constexpr unsigned kPath4 = 1u << 3;

struct MessageEntry {
  int number;
  const char* text;
  unsigned pathPlaceholders;
};

/// Every template with its number. Paths are the placeholders filled with a
/// file or folder; names, values, error texts and the transform file's
/// element paths are not.
constexpr MessageEntry kEntries[] = {
    {kMessageCopy, "Copy %1 from %2", kPath1 | kPath2},
    {kMessageCopyFailed, "Error %1 when copying file %2 to %3. Error message: %4.",
     kPath2 | kPath3},
    {kMessageNothingToPublish, "Nothing to publish", kNoPath},
    {kMessageCreateDirectory, "Create directory %1.", kPath1},
    {kMessageCreateDirectoryFailed, "Error %1 when creating the directory %2. Error message: %3",
     kPath2},
    {kMessageNoDeployFile, "----- Skipping deployment. There is no deploy file: %1.", kPath1},
    {kMessageDeployFileUnreadable, "----- Error reading deploy file: %1, Description: %2 -----",
     kPath1},
    {kMessagePublishStarted, "----- Publish started: Project: %1, Configuration: %2 ------",
     kPath1},
    {kMessageTargetWithoutName,
     "The target %1 can not be deployed. The required attribute \"name\" is missing in the "
     "deploy file.",
     kNoPath},
    {kMessageBadDeployValue,
     "The attribute \"deploy\" can not have the value %1. Expected values are \"all-files\", "
     "\"build-result\" or \"all\"",
     kNoPath},
    {kMessageBadIgnoreAssetsValue,
     "The attribute \"ignore-assets\" can not have the value %1. Expected values are \"yes\" or "
     "\"no\"",
     kNoPath},
    {kMessageVerifies, "Verifies %1.", kPath1},
    {kMessageAppliesConfiguration, "Applies configuration.", kNoPath},
    {kMessageCollectsFiles, "Collects files.", kNoPath},
    {kMessagePlanExecution, "Plan execution.", kNoPath},
    {kMessageTransformsConfigurationFiles, "Transforms configuration files.", kNoPath},
    {kMessageCleanup, "Cleanup reference location for publishing process", kNoPath},
    {kMessageCopyingAllFiles, "Copying all files to reference location for publishing process",
     kNoPath},
    {kMessageDeleteFailed, "Delete error %1 for %2. Description: %3", kPath2},
    {kMessageDelete, "Delete %1", kPath1},
    {kMessageTransform, "Transform %1 using %2", kPath1 | kPath2},
    {kMessageAddNode, "Add node %1", kNoPath},
    {kMessageChangeAttribute, "Change attribute %1/%2 from %3 to %4", kNoPath},
    {kMessageAddAttribute, "Add attribute %1/%2 value %3", kNoPath},
    {kMessagePreserveAttribute, "Preserve attribute %1/%2 value is %3", kNoPath},
    {kMessageExclude, "Exclude from deployment: %1", kPath1},
    {kMessageInclude, "Include for deployment:  %1", kPath1},
    {kMessageRuleFound, "Rule %1 found %2", kPath2},
    {kMessageUpToDate, "Up to date %1 from %2", kPath1 | kPath2},
    {kMessageNoTransformation, "No transofrmation. Reason: up to date %1", kPath1},
    {kMessageOutsideDestination,
     "The file %1 is not deployed. Its destination %2 lies outside the destination folder %3.",
     kPath1 | kPath2 | kPath3},
    {kMessageBadPlatformName, "The platform name %1 can not be used as a folder name.", kNoPath},
    {kMessageBadConfigurationName, "The configuration name %1 can not be used as a folder name.",
     kNoPath},
    {kMessageConfigFileUnreadable,
     "The configuration file %1 is not deployed. Error reading %2: %3", kPath1 | kPath2},
    {kMessageNameDiffersInCase,
     "The file %1 is not deployed. Its name differs only in letter case from %2, which is "
     "deployed.",
     kPath1 | kPath2},
    {kMessageSourceChanged, "The file %1 is not deployed. It changed while it was copied to %2.",
     kPath1 | kPath2},
    {kMessageSourceFolderUnreadable,
     "Error %1 when reading the directory %2. Error message: %3. The files published from it "
     "are kept.",
     kPath2},
    {kMessageDestinationFolderUnlisted,
     "Error %1 when listing the destination directory %2. Error message: %3. Nothing below it is "
     "copied or deleted.",
     kPath2},
    {kMessageUnnamableEntry,
     "The entry %1 in %2 is skipped. Its name holds a backslash, which a Windows path can not "
     "name.",
     kPath2},
    {kMessageSeveralInOtherCase,
     "No file is named %1, and several files have that name in other letter case: %2. None of "
     "them is used.",
     kPath1},
    {kMessagePathTooLong,
     "The file %1 is not deployed. The path %2 would be %3 characters long, more than the limit of "
     "%4.",
     kPath1 | kPath2},
    {kMessagePlatformWithoutName,
     "The platform number %1 in the deploy file %2 can not be deployed. The required attribute "
     "\"name\" is missing.",
     kPath2},
    {kMessageDeployRuleFindsNoFile,
     "The target %1 of the platform %2 can not be deployed. Its deploy rule \"%3\" finds no file "
     "in %4.",
     kPath4},
    {kMessageDeployRuleFileMissing,
     "The target %1 of the platform %2 can not be deployed. The file %3 of its deploy rule \"%4\" "
     "is missing or is a folder.",
     kPath3},
    {kMessageBuildResultMissing,
     "The build result %1 of the target %2 of the platform %3 is missing or is a folder. Its "
     "published copy is kept.",
     kPath1},
    {kMessageProjectFolderUnreadable,
     "Error %1 when reading the project folder %2. Error message: %3. Nothing is done.", kPath2},
    {kMessageProjectFolderIsAFile, "The project folder %1 is a file. Nothing is done.", kPath1},
    {kMessageNoProjectFolder,
     "No project folder is given for the project file %1. Nothing is done.", kNoPath},
    {kMessageTopElementDiffers,
     "The configuration file %1 is not deployed. The top element of its transform file %2 is <%3>, "
     "not <%4> as in the configuration file.",
     kPath1 | kPath2},
    {kMessageWaitingForOtherRun,
     "Another publish into %1 is running. This one waits until it has ended.", kPath1},
    {kMessageOtherRunPublishing, "Another publish into %1 is running. Nothing was published.",
     kPath1},
    {kMessageLockFailed, "Error %1 when locking %2. Error message: %3", kPath2},
    {kMessageStoppedUnexpectedly, "The deployment stopped on an unexpected error: %1.", kNoPath},
};

/// The entries by number; a number without a template has the empty text.
struct Table {
  std::vector<std::string> texts;
  std::vector<unsigned> paths;
};

const Table& TheTable() {
  static const Table table = [] {
    Table made;
    for (const MessageEntry& entry : kEntries) {
      const auto at = static_cast<std::size_t>(entry.number);
      if (made.texts.size() <= at) {
        made.texts.resize(at + 1);
        made.paths.resize(at + 1);
      }
      made.texts[at] = entry.text;
      made.paths[at] = entry.pathPlaceholders;
    }
    return made;
  }();
  return table;
}

}  // namespace

const std::string& GetMessageTemplate(int number) {
  static const std::string none;
  const Table& table = TheTable();
  if (number < 1 || number >= static_cast<int>(table.texts.size())) return none;
  return table.texts[static_cast<std::size_t>(number)];
}

unsigned PathPlaceholders(int number) {
  const Table& table = TheTable();
  if (number < 1 || number >= static_cast<int>(table.paths.size())) return 0;
  return table.paths[static_cast<std::size_t>(number)];
}

int MessageTableSize() { return static_cast<int>(TheTable().texts.size()) - 1; }

}  // namespace deploycore
