/*
 * Turns the raw bytes of a file into UTF-8 text and back again. Decode picks the encoding from the
 * first bytes, drops a byte order mark and converts UTF-16, and the constructor then reads the
 * line end and indentation unit off the resulting text. The encoding and the mark are remembered
 * so that encode can undo what Decode did, while position works on the UTF-8 text alone.
 */
#include "platform/xml/xml_document_source.h"

#include <optional>

#include "platform/xml/xml_text_encoding.h"

namespace platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

std::string FirstLineEnd(std::string_view text) {
  const std::size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return "";
  if (text[at] == '\n') return "\n";
  // substr stops at the end of the text, so a CR as the very last character compares as "\r" and
  // is not read past.
  return text.substr(at, 2) == "\r\n" ? "\r\n" : "\r";
}

std::string FirstIndentUnit(std::string_view text) {
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    const std::size_t first = text.find_first_not_of(" \t", at + 1);
    // Lines without indentation, blank lines and lines starting with text are passed over. In
    // "<a>\n\t<b/>" the break is at 3 and the markup at 5, which gives one tab.
    if (first != std::string_view::npos && first > at + 1 && text[first] == '<') {
      return std::string(text.substr(at + 1, first - at - 1));
    }
  }
  return "  ";
}

}  // namespace

// The last two members are computed from _Text, not from the parameter, which has been moved from
// by then. This relies on _Text being declared before them.
XmlDocumentSource::XmlDocumentSource(std::string text, Encoding encoding, bool byteOrderMark)
    : _Text(std::move(text)),
      _Encoding(encoding),
      _ByteOrderMark(byteOrderMark),
      _LineEnd(FirstLineEnd(_Text)),
      _IndentUnit(FirstIndentUnit(_Text)) {}

XmlDocumentSource::Decoded XmlDocumentSource::Decode(std::string_view bytes) {
  Encoding encoding = Encoding::Utf8;
  bool bom = false;
  if (bytes.starts_with(kUtf8Bom)) {
    bom = true;
    bytes.remove_prefix(kUtf8Bom.size());
  } else if (bytes.starts_with(kUtf16LeBom) || bytes.starts_with(kUtf16BeBom)) {
    bom = true;
    encoding = bytes.starts_with(kUtf16LeBom) ? Encoding::Utf16Le : Encoding::Utf16Be;
    // Both UTF-16 marks are two bytes long, so one size serves for either.
    bytes.remove_prefix(kUtf16LeBom.size());
  } else if (bytes.starts_with(std::string_view("<\0", 2))) {
    encoding = Encoding::Utf16Le;
  } else if (bytes.starts_with(std::string_view("\0<", 2))) {
    // The length of 2 is given because of the NUL: without it the view of "\0<" would be empty,
    // and any input starts with an empty view.
    encoding = Encoding::Utf16Be;
  }
  if (encoding == Encoding::Utf8) {
    return {std::shared_ptr<const XmlDocumentSource>(
                new XmlDocumentSource(std::string(bytes), encoding, bom)),
            ""};
  }
  std::size_t fault = 0;
  std::optional<std::string> text =
      xml_detail::Utf16ToUtf8(bytes, encoding == Encoding::Utf16Be, &fault);
  if (!text) {
    // The converter saw the bytes without their mark, so its two bytes are added to give an offset
    // into the input.
    return {nullptr, "Invalid UTF-16 text at byte " + std::to_string(fault + (bom ? 2 : 0))};
  }
  return {std::shared_ptr<const XmlDocumentSource>(
              new XmlDocumentSource(std::move(*text), encoding, bom)),
          ""};
}

std::string XmlDocumentSource::encode(std::string_view utf8) const {
  switch (_Encoding) {
    case Encoding::Utf16Le:
      return std::string(_ByteOrderMark ? kUtf16LeBom : "") + xml_detail::Utf8ToUtf16(utf8, false);
    case Encoding::Utf16Be:
      return std::string(_ByteOrderMark ? kUtf16BeBom : "") + xml_detail::Utf8ToUtf16(utf8, true);
    case Encoding::Utf8:
      break;
  }
  return std::string(_ByteOrderMark ? kUtf8Bom : "") + std::string(utf8);
}

std::string XmlDocumentSource::position(std::size_t offset) const {
  if (offset > _Text.size()) offset = _Text.size();
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    const char c = _Text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= _Text.size() || _Text[i + 1] != '\n'))) {
      ++line;
      column = 1;
    } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace platform
