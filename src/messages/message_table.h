#pragma once

#include <string>

namespace deploycore {

/// The numbers of the messages this library added to the original thirty.
enum MessageNumber : int {
  kMessageCount = 30,  ///< messages 1 to 30: the original table
};

/// The template of message `number` (1 to the table's size); the empty text for
/// any other number. The table is built on the first call and kept.
const std::string& GetMessageTemplate(int number);

/// The number of templates in the table.
int MessageTableSize();

}  // namespace deploycore
