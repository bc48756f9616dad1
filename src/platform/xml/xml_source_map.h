#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A place in a document's text: line and column, both from 1. A column
/// counts characters, not bytes, in whatever encoding the document was read
/// (UTF-8 or UTF-16); a CR LF pair is one line break.
struct XmlSourcePosition {
  std::size_t line = 0;
  std::size_t column = 0;
};

/// An attribute of an element: its name as written (prefix included) and the
/// place of the name's first character.
struct XmlSourceAttribute {
  std::string name;
  XmlSourcePosition position;
};

/// An element: its name as written, the place of the name's first character
/// (just after the `<`), its parent and its attributes in the order written.
struct XmlSourceElement {
  static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

  std::string name;
  XmlSourcePosition position;
  std::size_t parent = kNoParent;  ///< index into the map's elements
  std::vector<XmlSourceAttribute> attributes;
  /// It holds text other than blanks, or CDATA, of its own (not only in its
  /// child elements).
  bool hasText = false;
};

/// A comment: its text between `<!--` and `-->`, and the place of its `<`.
struct XmlSourceComment {
  std::string text;
  XmlSourcePosition position;
};

/// Where the elements and attributes of a document stand in its text, for
/// messages that point into the file. Elements come in document order, so a
/// parent always comes before its children.
struct XmlSourceMap {
  std::vector<XmlSourceElement> elements;
  /// Every comment of the document, in document order.
  std::vector<XmlSourceComment> comments;
  std::string error;  ///< why the text could not be read; empty when it could

  explicit operator bool() const { return error.empty(); }
};

/// Reads the places of a whole document's content (UTF-8 with or without byte
/// order mark, or UTF-16), in time linear in its length.
XmlSourceMap ReadXmlSourceMap(std::string_view bytes);

}  // namespace platform
