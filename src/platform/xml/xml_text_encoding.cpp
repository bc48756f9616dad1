/*
 * Converts between UTF-16 bytes and UTF-8 one code point at a time, and rewrites line breaks.
 * Reading UTF-16 is strict: the first fault ends it and no text is returned. Writing UTF-16 is
 * lenient: a bad byte is replaced and the rest still converted. The functions share no state; the
 * byte order is handed down to each unit read or written.
 */
#include "platform/xml/xml_text_encoding.h"

#include <cstdint>

namespace platform::xml_detail {
namespace {

// The caller makes sure that `at + 1` is inside `bytes`. Going through unsigned char keeps bytes
// from 0x80 up from turning negative before the shift.
std::uint32_t ReadUnit(std::string_view bytes, std::size_t at, bool bigEndian) {
  const auto first = static_cast<unsigned char>(bytes[at]);
  const auto second = static_cast<unsigned char>(bytes[at + 1]);
  return bigEndian ? (first << 8 | second) : (second << 8 | first);
}

// Does not check `cp`; Utf16ToUtf8 has refused surrogates before it calls this. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUnit(std::string& out, std::uint32_t unit, bool bigEndian) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  out += bigEndian ? high : low;
  out += bigEndian ? low : high;
}

/// Decodes one UTF-8 sequence at `at`; returns its length, 0 when invalid
/// (overlong forms, surrogates and values above U+10FFFF are invalid).
std::size_t DecodeUtf8(std::string_view text, std::size_t at, std::uint32_t& cp) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t min = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Tested before the loop, which would otherwise read past the end of a sequence that is cut off.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (next & 0x3F);
  }
  // `min` catches overlong forms: C0 80 decodes to 0, which is below 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
  return length;
}

}  // namespace

std::optional<std::string> Utf16ToUtf8(std::string_view bytes, bool bigEndian,
                                       std::size_t* faultOffset) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t cp = ReadUnit(bytes, 2 * i, bigEndian);
    // A high surrogate without a low one right after it stays in `cp` and is refused below.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units) {
      const std::uint32_t low = ReadUnit(bytes, 2 * (i + 1), bigEndian);
      if (low >= 0xDC00 && low < 0xE000) {
        // D834 DD1E gives 0x34 << 10 | 0x11E = 0xD11E, plus 0x10000 = U+1D11E.
        cp = 0x10000 + ((cp - 0xD800) << 10 | (low - 0xDC00));
        ++i;
      }
    }
    if (cp >= 0xD800 && cp < 0xE000) {
      if (faultOffset) *faultOffset = 2 * i;
      return std::nullopt;
    }
    AppendUtf8(out, cp);
  }
  // Looked at after the loop, so an unpaired surrogate earlier in the text is the fault that gets
  // reported.
  if (bytes.size() % 2 != 0) {
    if (faultOffset) *faultOffset = bytes.size() - 1;
    return std::nullopt;
  }
  return out;
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t cp = 0;
    std::size_t length = DecodeUtf8(text, at, cp);
    if (length == 0) {
      cp = 0xFFFD;
      // Moving on by one byte lets decoding resume at the next byte and keeps the loop from
      // standing still.
      length = 1;
    }
    at += length;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      AppendUnit(out, 0xD800 | cp >> 10, bigEndian);
      AppendUnit(out, 0xDC00 | (cp & 0x3FF), bigEndian);
    } else {
      AppendUnit(out, cp, bigEndian);
    }
  }
  return out;
}

std::string ConvertLineEnds(std::string_view text, std::string_view lineEnd) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += lineEnd;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += lineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace platform::xml_detail
