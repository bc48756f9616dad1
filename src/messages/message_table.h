#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace deploycore {

/// The number of every message, by what its line reports. Every line the
/// library prints is made from one of these (the template's placeholders in
/// parentheses).
enum MessageNumber : int {
  /// (the place written, its relative name)
  kMessageCopy = 1,
  /// (error code, relative name, place, error text)
  kMessageCopyFailed = 2,
  kMessageNothingToPublish = 3,
  /// (folder)
  kMessageCreateDirectory = 4,
  /// (error code, folder, error text)
  kMessageCreateDirectoryFailed = 5,
  /// (deploy file)
  kMessageNoDeployFile = 6,
  /// (deploy file, description)
  kMessageDeployFileUnreadable = 7,
  /// (project file, configuration)
  kMessagePublishStarted = 8,
  /// (target name)
  kMessageTargetWithoutName = 9,
  /// (the value of deploy)
  kMessageBadDeployValue = 10,
  /// (the value of ignore-assets)
  kMessageBadIgnoreAssetsValue = 11,
  /// (deploy file)
  kMessageVerifies = 12,
  kMessageAppliesConfiguration = 13,
  kMessageCollectsFiles = 14,
  kMessagePlanExecution = 15,
  kMessageTransformsConfigurationFiles = 16,
  kMessageCleanup = 17,
  kMessageCopyingAllFiles = 18,
  /// (error code, path, error text)
  kMessageDeleteFailed = 19,
  /// (path)
  kMessageDelete = 20,
  /// (configuration file, transform file)
  kMessageTransform = 21,
  /// (node path)
  kMessageAddNode = 22,
  /// (node path, attribute, old value, new value)
  kMessageChangeAttribute = 23,
  /// (node path, attribute, value)
  kMessageAddAttribute = 24,
  /// (node path, attribute, value)
  kMessagePreserveAttribute = 25,
  /// (file)
  kMessageExclude = 26,
  /// (file)
  kMessageInclude = 27,
  /// (rule name, file)
  kMessageRuleFound = 28,
  /// (place, relative name)
  kMessageUpToDate = 29,
  /// (configuration file)
  kMessageNoTransformation = 30,
  /// A planned file whose destination place lies outside the platform's
  /// destination folder: %1 the file, %2 its destination place, %3 the folder.
  kMessageOutsideDestination = 31,
  /// A platform name that can not be one folder name: %1 the name as written.
  kMessageBadPlatformName = 32,
  /// A configuration name that can not be one folder name: %1 the name.
  kMessageBadConfigurationName = 33,
  /// A configuration or transform file that can not be read or parsed:
  /// %1 the configuration file, %2 the file that failed, %3 the description.
  kMessageConfigFileUnreadable = 34,
  /// A planned file that the white list refuses because another file of the
  /// same name in other letters is planned, where the file system keeps the
  /// two apart: %1 the file left out, %2 the file planned.
  kMessageNameDiffersInCase = 35,
  /// A source that changed while it was copied (its size or last-write time
  /// differs from before the copy): the copy is not moved into place.
  /// %1 the source file, %2 its destination place.
  kMessageSourceChanged = 36,
  /// A source folder that a rule walks but that can not be listed; what the
  /// destination holds below its place is kept. %1 the error code, %2 the
  /// folder, %3 the system's text.
  kMessageSourceFolderUnreadable = 37,
  /// A destination folder that can not be listed; nothing below it is copied
  /// or deleted. %1 the error code, %2 the folder, %3 the system's text.
  kMessageDestinationFolderUnlisted = 38,
  /// A source or destination entry whose name no Windows path text can hold
  /// (a name holding a backslash on POSIX): it is neither deployed nor
  /// deleted. %1 the entry's own name, %2 its folder.
  kMessageUnnamableEntry = 39,
  /// A deploy or transform file that no file has exactly the name of, while
  /// several have it in other letter case: none of them is used. %1 the path
  /// looked for, %2 the names found, separated by ", ".
  kMessageSeveralInOtherCase = 40,
  /// A path longer than the path functions take (259 characters): the file
  /// is not deployed. %1 the file, %2 the path as it would be, %3 its
  /// length, %4 the limit.
  kMessagePathTooLong = 41,
  /// A platform without a name: the run stops. %1 its place among the
  /// deploy file's platforms (from 1), %2 the deploy file.
  kMessagePlatformWithoutName = 42,
  /// A target whose deploy rule finds no file: the run stops. %1 the target,
  /// %2 the platform, %3 the rule, %4 the folder it looked in.
  kMessageDeployRuleFindsNoFile = 43,
  /// A target whose deploy rule lists a file, last, that is missing or is a
  /// folder: the run stops. %1 the target, %2 the platform, %3 the file, %4
  /// the rule.
  kMessageDeployRuleFileMissing = 44,
  /// A build result the model lists, not last, that is missing or is a
  /// folder: what the destination holds at its place is kept, and it counts
  /// as failed. %1 the file, %2 the target, %3 the platform.
  kMessageBuildResultMissing = 45,
  /// A project folder that can not be read (other than one that does not
  /// exist, which is a project without a deploy file): nothing is done.
  /// %1 the error code, %2 the folder, %3 the system's text.
  kMessageProjectFolderUnreadable = 46,
  /// A project folder that is a file: nothing is done. %1 the folder.
  kMessageProjectFolderIsAFile = 47,
  /// An empty or blank project folder: nothing is done. %1 the project file.
  kMessageNoProjectFolder = 48,
  /// A transform file whose top element is not named as the configuration
  /// file's: it could merge nothing, so the configuration file is not
  /// deployed. %1 the configuration file, %2 the transform file, %3 the
  /// transform's top element, %4 the configuration's.
  kMessageTopElementDiffers = 55,
  /// Another process publishes into the configuration's folder: the run
  /// waits until it has ended. %1 the folder.
  kMessageWaitingForOtherRun = 60,
  /// Another process publishes into the configuration's folder, and the run
  /// was asked not to wait: it stops. %1 the folder.
  kMessageOtherRunPublishing = 61,
  /// The lock file of the configuration's folder can not be opened: the run
  /// stops. %1 the error code, %2 the lock file, %3 the system's text.
  kMessageLockFailed = 62,
  /// A call of the C interface that an exception ended (no memory left, or
  /// a fault of the library's own): it answers false. %1 what happened.
  kMessageStoppedUnexpectedly = 75,
};

/// The lines that report a deploy file of an unexpected structure: one of
/// these texts followed by the deploy file's path. They are no numbered
/// message.
inline constexpr std::string_view kNoDeployElementText = "Xml node deploy not found in ";
inline constexpr std::string_view kNoPlatformElementText = "Xml node platform not found in ";
inline constexpr std::string_view kNoTargetElementText = "No targets found in ";

/// The template of message `number`; the empty text for a number without one
/// (the numbers have gaps). The table is built on the first call and kept.
const std::string& GetMessageTemplate(int number);

/// Which placeholders of message `number` take a file or folder path: bit k-1
/// is set for %k. Only these are shown in the host's path form; a name or a
/// value is shown as it is, whatever characters it holds.
unsigned PathPlaceholders(int number);

/// The levels a message is printed at (MessageLevels): a set of these bits,
/// none for a template that is never printed.
inline constexpr unsigned kPrintedOut = 1u << 0;
inline constexpr unsigned kPrintedVerbose = 1u << 1;
inline constexpr unsigned kPrintedDebug = 1u << 2;
unsigned MessageLevels(int number);

/// The numbers that have a template, lowest first.
const std::vector<int>& MessageNumbers();

/// How many templates the table holds (fewer than the highest number).
int MessageTableSize();

}  // namespace deploycore
