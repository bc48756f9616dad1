#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

/// The text a tree was parsed from, kept so that every node nothing changed is
/// written back as exactly these bytes. Holds the text as UTF-8 without byte
/// order mark (node offsets refer to it) and how to encode it back.
class XmlDocumentSource {
 public:
  enum class Encoding { Utf8, Utf16Le, Utf16Be };

  /// What `Decode` gives: the source, or absent with the reason.
  struct Decoded {
    std::shared_ptr<const XmlDocumentSource> source;
    std::string error;
  };

  /// Reads a file's content: UTF-8 with or without byte order mark, or UTF-16
  /// (LE or BE, told by its byte order mark or by a leading "<?" or "<").
  static Decoded Decode(std::string_view bytes);

  /// The text as UTF-8, byte order mark removed.
  const std::string& text() const { return _Text; }
  /// `utf8` in the encoding the source was read in, with its byte order mark.
  std::string encode(std::string_view utf8) const;

  /// The text's first line break ("\r\n", "\n" or "\r"), empty when it has none.
  std::string_view lineEnd() const { return _LineEnd; }
  /// One level of indentation: the indentation of the first indented line that
  /// starts with markup, else two spaces.
  std::string_view indentUnit() const { return _IndentUnit; }
  /// "line L, column C" of a byte offset into `text()` (both from 1; a column
  /// counts characters, a CR LF pair is one line break).
  std::string position(std::size_t offset) const;

 private:
  XmlDocumentSource(std::string text, Encoding encoding, bool byteOrderMark);

  std::string _Text;
  Encoding _Encoding;
  bool _ByteOrderMark;
  std::string _LineEnd;
  std::string _IndentUnit;
};

}  // namespace platform
