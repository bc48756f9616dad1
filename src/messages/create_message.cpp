#include "messages/create_message.h"

#include "messages/message_table.h"
#include "platform/native_path.h"

namespace deploycore {

std::string_view MessageArgument::text() const {
  if (_DigitCount > 0) return std::string_view(_Digits, _DigitCount);
  return _Absent ? kAbsentText : _Text;
}

namespace {

/// Room for the "\r\n" that a printed line adds.
constexpr std::size_t kLineEndRoom = 2;

void ReplaceAll(std::string& text, const std::string& placeholder, std::string_view value) {
  std::size_t at = text.find(placeholder);
  while (at != std::string::npos) {
    text.replace(at, placeholder.size(), value);
    at = text.find(placeholder, at + value.size());
  }
}

/// The text that fills placeholder %k: a path in the host's form when the
/// mask marks %k (converted into `storage`), anything else as it is.
std::string_view TextOf(const MessageArgument& argument, int k, unsigned hostPaths,
                        std::string& storage) {
  if ((hostPaths & (1u << (k - 1))) == 0) return argument.text();
  storage = platform::ToHostText(argument.text());
  return storage;
}

/// The replacements one after the other, each on the text the earlier ones
/// left: an argument that brings a placeholder of a later one has it filled.
std::string FillInTurn(const std::string& pattern, std::initializer_list<MessageArgument> arguments,
                       unsigned hostPaths) {
  std::string text = pattern;
  int k = 0;
  std::string converted;
  for (const MessageArgument& argument : arguments) {
    ++k;
    std::string placeholder = "%";
    placeholder += std::to_string(k);
    if (text.find(placeholder) != std::string::npos) {
      ReplaceAll(text, placeholder, TextOf(argument, k, hostPaths, converted));
    }
  }
  return text;
}

/// True when filling in one pass over the template gives what filling in
/// turn gives: no argument holds a "%", and every "%" of the template starts
/// a placeholder %1 to %9 (so no replacement can make a new placeholder).
bool OnePassFills(std::string_view pattern, std::initializer_list<MessageArgument> arguments) {
  for (const MessageArgument& argument : arguments) {
    if (argument.text().find('%') != std::string_view::npos) return false;
  }
  for (std::size_t at = pattern.find('%'); at != std::string_view::npos;
       at = pattern.find('%', at + 1)) {
    if (at + 1 >= pattern.size() || pattern[at + 1] < '1' || pattern[at + 1] > '9') return false;
  }
  return true;
}

/// The argument that fills placeholder %digit, or nullptr when there is none.
const MessageArgument* ArgumentFor(char digit, std::initializer_list<MessageArgument> arguments) {
  const auto k = static_cast<std::size_t>(digit - '1');
  return k < arguments.size() ? arguments.begin() + k : nullptr;
}

std::string FillInOnePass(std::string_view pattern,
                          std::initializer_list<MessageArgument> arguments, unsigned hostPaths) {
  std::size_t length = pattern.size();
  for (const MessageArgument& argument : arguments) length += argument.text().size();
  std::string text;
  text.reserve(length + kLineEndRoom);
  std::size_t start = 0;
  for (std::size_t at = pattern.find('%'); at != std::string_view::npos;
       at = pattern.find('%', start)) {
    const MessageArgument* argument = ArgumentFor(pattern[at + 1], arguments);
    text.append(pattern.substr(start, at - start));
    if (argument != nullptr) {
      const int k = pattern[at + 1] - '0';
      if ((hostPaths & (1u << (k - 1))) != 0) {
        platform::AppendHostText(text, argument->text());
      } else {
        text.append(argument->text());
      }
    } else {
      text.append(pattern.substr(at, 2));
    }
    start = at + 2;
  }
  text.append(pattern.substr(start));
  return text;
}

/// Template `number` filled in; the placeholders of `hostPaths` take the
/// host's path form.
std::string Fill(int number, std::initializer_list<MessageArgument> arguments, unsigned hostPaths) {
  const std::string& pattern = GetMessageTemplate(number);
  if (OnePassFills(pattern, arguments)) return FillInOnePass(pattern, arguments, hostPaths);
  std::string text = FillInTurn(pattern, arguments, hostPaths);
  text.reserve(text.size() + kLineEndRoom);
  return text;
}

}  // namespace

std::string CreateMessage(int number, std::initializer_list<MessageArgument> arguments) {
  return Fill(number, arguments, 0);
}

std::string CreateHostMessage(int number, std::initializer_list<MessageArgument> arguments) {
  return Fill(number, arguments, PathPlaceholders(number));
}

}  // namespace deploycore
