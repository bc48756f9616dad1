#pragma once

// How changes are laid into the source text, so that a diff between the text
// read and the text written shows only changed attribute values, added
// attributes and added elements:
//
// - A changed attribute value is rewritten in place, between its own quotes,
//   with `&`, `<`, that quote and tab, CR and LF written as references.
// - An added attribute goes after the element's last attribute read from the
//   source (after the name when there is none), preceded by the same line
//   break and indentation as that attribute when it stands on a line of its
//   own, else by one space; it is quoted like that attribute (else with `"`).
// - An added child element goes after everything the parent held, before the
//   line break (and indentation) that leads to the parent's end tag. It is
//   preceded by the line break and indentation that precede the parent's last
//   child element read from the source (nothing more when that element does
//   not start a line). A parent without such a child that starts a line gets
//   the child on a new line, one indentation step deeper than itself (the
//   step between the parent's indentation and its own parent's, else the
//   document's first indentation), and its end tag moves to a line of its own
//   when it shared a line with the content. A self-closing parent `<a/>` or
//   `<a />` is opened up into `<a>...</a>`; whitespace before its `/>` goes
//   unless it holds a line break.
// - An added element keeps its own text: a copy parsed from another document
//   is written as it was read there, not re-indented (a transform document
//   mirrors the configuration's nesting, so its indentation already fits);
//   only its line breaks are written in the line-break style of the document.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/xml/xml_node_data.h"

namespace platform::xml_detail {

/// Where and with what the added child elements of a node are written.
struct AddedChildLayout {
  std::size_t insertAt = 0;  ///< offset into the node's source text
  std::string separator;     ///< written before each added child
  std::string closing;       ///< written after the last added child
};

/// The layout for the added children of `node` (which has a source).
AddedChildLayout LayoutAddedChildren(const XmlNodeData& node);

/// The start tag of `element` with changed values and added attributes laid
/// in; `openUp` writes a self-closing tag as a start tag.
std::string WriteStartTag(const XmlNodeData& element, bool openUp);

/// `value` as the text of an attribute value quoted with `quote`.
std::string EscapeAttributeValue(std::string_view value, char quote);

}  // namespace platform::xml_detail
