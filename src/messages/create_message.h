#pragma once

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace deploycore {

/// One argument of a message: a text, a whole number or the absent value. It
/// refers to the text it was made from (no copy), so it lives only as long as
/// that text: the arguments of one CreateMessage call.
class MessageArgument {
 public:
  MessageArgument(std::string_view text) : _Text(text) {}
  MessageArgument(const std::string& text) : _Text(text) {}
  MessageArgument(const char* text) : _Text(text ? text : std::string_view()), _Absent(!text) {}
  MessageArgument(std::nullopt_t) : _Absent(true) {}
  MessageArgument(const std::optional<std::string>& text)
      : _Text(text ? std::string_view(*text) : std::string_view()), _Absent(!text) {}
  template <typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer>>>
  MessageArgument(Integer number) {
    // Promoted as std::to_string promotes (a bool or a char is written as an int).
    const auto written = std::to_chars(_Digits, _Digits + sizeof _Digits, +number);
    _DigitCount = static_cast<std::uint8_t>(written.ptr - _Digits);
  }

  /// The text that fills the placeholder.
  std::string_view text() const;

 private:
  std::string_view _Text;
  bool _Absent = false;
  std::uint8_t _DigitCount = 0;  ///< a whole number is written in `_Digits`
  char _Digits[24] = {};
};

/// The text form of the absent value. It shows, for instance, in message 9 for
/// a target without a name: "The target (none) can not be deployed. ...".
inline constexpr std::string_view kAbsentText = "(none)";

/// Fills template `number` with the arguments: %1 with the first, %2 with the
/// second and so on, each replacement working on the text as the earlier ones
/// left it. Surplus arguments are ignored; unfilled placeholders stay.
/// The text comes with room for a line end, so printing it as a line needs no
/// further allocation.
std::string CreateMessage(int number, std::initializer_list<MessageArgument> arguments = {});

template <typename... Arguments>
std::string CreateMessage(int number, const Arguments&... arguments) {
  return CreateMessage(number, {MessageArgument(arguments)...});
}

/// The same line as the host receives it: the placeholders that take a path
/// (PathPlaceholders) are filled with the path in the host's form (on POSIX
/// every `\` becomes `/`); names, values and texts are filled in as they are,
/// so an attribute value D:\sites\shop stays D:\sites\shop. Every line the
/// library prints is made by this.
std::string CreateHostMessage(int number, std::initializer_list<MessageArgument> arguments = {});

template <typename... Arguments>
std::string CreateHostMessage(int number, const Arguments&... arguments) {
  return CreateHostMessage(number, {MessageArgument(arguments)...});
}

}  // namespace deploycore
