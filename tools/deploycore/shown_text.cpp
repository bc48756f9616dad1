/*
 * Makes any bytes fit to print in two forms: ShownName for the lines a person reads, JsonQuoted
 * for JSON strings. Both walk the text one sequence at a time with SequenceAt, whose 0 marks a
 * byte that starts no valid UTF-8. The walk must then still move on by one byte, or it would never
 * end. ShownName first asks NeedsQuotes and leaves a harmless name as it is, while JsonQuoted
 * quotes every text.
 */
#include "shown_text.h"

#include <cstdint>

namespace deploycore::cli {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

/// The length of the valid UTF-8 sequence that starts at `at`, 0 when the
/// byte there starts none (overlong forms and surrogates are no UTF-8).
std::size_t SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  // `at` must lie inside the text, since the first byte is read without a test. The later bytes
  // are read only after `left` has shown that they exist.
  const std::size_t left = text.size() - at;
  const unsigned char first = byte(0);
  if (first < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so two-byte sequences begin at 0xC2.
  if (first >= 0xC2 && first <= 0xDF) return left >= 2 && IsContinuation(byte(1)) ? 2 : 0;
  if (first >= 0xE0 && first <= 0xEF) {
    if (left < 3 || !IsContinuation(byte(1)) || !IsContinuation(byte(2))) return 0;
    // E0 80 to E0 9F would be overlong, and ED A0 80 would be the surrogate U+D800.
    if (first == 0xE0 && byte(1) < 0xA0) return 0;
    if (first == 0xED && byte(1) > 0x9F) return 0;
    return 3;
  }
  if (first >= 0xF0 && first <= 0xF4) {
    if (left < 4 || !IsContinuation(byte(1)) || !IsContinuation(byte(2)) ||
        !IsContinuation(byte(3))) {
      return 0;
    }
    // F0 below 90 would be overlong; F4 90 80 80 would be U+110000, past the last code point.
    if (first == 0xF0 && byte(1) < 0x90) return 0;
    if (first == 0xF4 && byte(1) > 0x8F) return 0;
    return 4;
  }
  return 0;
}

/// A C0 or C1 control character, or DEL, as a sequence of `length` bytes.
bool IsControl(std::string_view text, std::size_t at, std::size_t length) {
  const auto first = static_cast<unsigned char>(text[at]);
  if (length == 1) return first < 0x20 || first == 0x7F;
  // C1 controls are C2 80 to C2 9F. C2 A0, the no-break space, is already an ordinary character.
  return length == 2 && first == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

bool NeedsQuotes(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = SequenceAt(name, at);
    if (length == 0 || IsControl(name, at, length)) return true;
    at += length;
  }
  return false;
}

void AppendOctal(std::string& out, unsigned char byte) {
  out += '\\';
  // Two, three and three bits give the digits: 0xFF becomes \377 and 0x1B becomes \033. Three
  // digits are always written, so a digit that follows in the name can not be read as part of the
  // escape.
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

void AppendHex4(std::string& out, unsigned value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string ShownName(std::string_view name) {
  if (!NeedsQuotes(name)) return std::string(name);
  std::string shown = "\"";
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = SequenceAt(name, at);
    const auto byte = static_cast<unsigned char>(name[at]);
    if (length == 0 || IsControl(name, at, length)) {
      const std::size_t bytes = length == 0 ? 1 : length;
      // Only a one-byte control may pick a letter escape. Stray bytes and two-byte controls switch
      // on 0, which no case names, and so end up as octal.
      switch (length == 1 ? byte : 0) {
        case '\a':
          shown += "\\a";
          break;
        case '\b':
          shown += "\\b";
          break;
        case '\t':
          shown += "\\t";
          break;
        case '\n':
          shown += "\\n";
          break;
        case '\v':
          shown += "\\v";
          break;
        case '\f':
          shown += "\\f";
          break;
        case '\r':
          shown += "\\r";
          break;
        default:
          for (std::size_t i = 0; i < bytes; ++i) {
            AppendOctal(shown, static_cast<unsigned char>(name[at + i]));
          }
      }
      at += bytes;
      continue;
    }
    // Needed only inside quotes; a name that takes none has returned above with its backslashes
    // untouched.
    if (byte == '\\' || byte == '"') shown += '\\';
    shown.append(name.substr(at, length));
    at += length;
  }
  return shown + "\"";
}

std::string JsonQuoted(std::string_view text) {
  std::string quoted = "\"";
  quoted.reserve(text.size() + 2);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceAt(text, at);
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length == 0) {
      AppendHex4(quoted, 0xDC00u + byte);
      ++at;
      continue;
    }
    if (length == 1) {
      switch (byte) {
        case '"':
          quoted += "\\\"";
          break;
        case '\\':
          quoted += "\\\\";
          break;
        case '\b':
          quoted += "\\b";
          break;
        case '\f':
          quoted += "\\f";
          break;
        case '\n':
          quoted += "\\n";
          break;
        case '\r':
          quoted += "\\r";
          break;
        case '\t':
          quoted += "\\t";
          break;
        default:
          // JSON would allow a bare DEL; it is escaped along with the controls below 0x20 that
          // have no short form.
          if (byte < 0x20 || byte == 0x7F) {
            AppendHex4(quoted, byte);
          } else {
            quoted += static_cast<char>(byte);
          }
      }
      ++at;
      continue;
    }
    quoted.append(text.substr(at, length));
    at += length;
  }
  return quoted + "\"";
}

}  // namespace deploycore::cli
