#include "messages/create_message.h"

#include "messages/message_table.h"

namespace deploycore {

std::string MessageArgument::text() const { return _Text ? *_Text : std::string(kAbsentText); }

namespace {
void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
  std::size_t at = text.find(placeholder);
  while (at != std::string::npos) {
    text.replace(at, placeholder.size(), value);
    at = text.find(placeholder, at + value.size());
  }
}
}  // namespace

std::string CreateMessage(int number, std::initializer_list<MessageArgument> arguments) {
  std::string text = GetMessageTemplate(number);
  int k = 0;
  for (const MessageArgument& argument : arguments) {
    ++k;
    std::string placeholder = "%";
    placeholder += std::to_string(k);
    if (text.find(placeholder) != std::string::npos) ReplaceAll(text, placeholder, argument.text());
  }
  return text;
}

}  // namespace deploycore
