#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace deploycore::cli {

/// The number of the message template a printed line (without its line end)
/// was filled from, 1 to the table's size; 0 for any other line. Where two
/// templates fit, the one with more fixed text wins ("Delete error 5 for x.
/// Description: y" is message 19, not 20 "Delete %1").
int MessageNumberOf(std::string_view line);

/// True for a line that reports an error: a failed copy, write, deletion or
/// folder creation, an unreadable or malformed deploy or configuration file,
/// a rejected attribute or name, a file kept out for safety.
bool IsErrorLine(std::string_view line);

/// Every way a line of a two-argument template splits into its arguments:
/// "Copy a from b from c" of "Copy %1 from %2" gives (a, b from c) and
/// (a from b, c). Empty when the line does not fit the template.
std::vector<std::pair<std::string_view, std::string_view>> SplitTwoArguments(int number,
                                                                             std::string_view line);

}  // namespace deploycore::cli
