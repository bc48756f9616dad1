#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace deploycore {

/// One argument of a message: a text, a whole number or the absent value.
class MessageArgument {
 public:
  MessageArgument(std::string_view text) : _Text(text) {}
  MessageArgument(const std::string& text) : _Text(text) {}
  MessageArgument(const char* text) : _Text(text ? std::optional<std::string>(text) : std::nullopt) {}
  MessageArgument(std::nullopt_t) {}
  MessageArgument(const std::optional<std::string>& text) : _Text(text) {}
  template <typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer>>>
  MessageArgument(Integer number) : _Text(std::to_string(number)) {}

  /// The text that fills the placeholder.
  std::string text() const;

 private:
  std::optional<std::string> _Text;
};

/// The text form of the absent value. It shows, for instance, in message 9 for
/// a target without a name: "The target (none) can not be deployed. ...".
inline constexpr std::string_view kAbsentText = "(none)";

/// Fills template `number` with the arguments: %1 with the first, %2 with the
/// second and so on, each replacement working on the text as the earlier ones
/// left it. Surplus arguments are ignored; unfilled placeholders stay.
std::string CreateMessage(int number, std::initializer_list<MessageArgument> arguments = {});

template <typename... Arguments>
std::string CreateMessage(int number, const Arguments&... arguments) {
  return CreateMessage(number, {MessageArgument(arguments)...});
}

}  // namespace deploycore
