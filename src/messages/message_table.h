#pragma once

#include <string>

namespace deploycore {

/// The numbers of the messages this library added to the original thirty.
enum MessageNumber : int {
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
};

/// The template of message `number` (1 to the table's size); the empty text for
/// any other number. The table is built on the first call and kept.
const std::string& GetMessageTemplate(int number);

/// The number of templates in the table.
int MessageTableSize();

}  // namespace deploycore
