/*
 * Decides where added children go and writes start tags with their changes, taking what is
 * unchanged straight from the source text by offset. LayoutAddedChildren derives the insertion
 * point and the text around the additions from the whitespace that is already there. WriteStartTag
 * copies the tag in pieces around changed values and puts new attributes behind the last one read.
 * Both need a node that has a source, since its spans are offsets into that source's text, and
 * neither modifies the node.
 */
#include "platform/xml/xml_layout.h"

#include <optional>

namespace platform::xml_detail {
namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return IsBlank(c) || IsLineBreak(c); }

/// The whitespace just before `at`, from its last line break on when it holds
/// one: what leads from the previous line (or the previous markup) to `at`.
std::string_view LeadBefore(std::string_view text, std::size_t at) {
  std::size_t begin = at;
  while (begin > 0 && IsSpace(text[begin - 1])) --begin;
  std::string_view lead = text.substr(begin, at - begin);
  const std::size_t lastBreak = lead.find_last_of("\r\n");
  if (lastBreak == std::string_view::npos) return lead;
  // Steps back over the CR so that a CR LF pair is not split. For "<a>\r\n\r\n  <b/>" the
  // whitespace before b is cut to "\r\n  ", so a blank line above an element is not repeated
  // before added ones.
  const std::size_t breakBegin =
      (lastBreak > 0 && lead[lastBreak] == '\n' && lead[lastBreak - 1] == '\r') ? lastBreak - 1
                                                                                : lastBreak;
  return lead.substr(breakBegin);
}

/// The indentation of the markup at `at` when it starts its line.
std::optional<std::string_view> IndentOf(std::string_view text, std::size_t at) {
  std::size_t begin = at;
  while (begin > 0 && IsBlank(text[begin - 1])) --begin;
  // The start of the text counts as the start of a line. An absent result means other markup or
  // text comes first, while an empty one means the markup stands at column 1.
  if (begin > 0 && !IsLineBreak(text[begin - 1])) return std::nullopt;
  return text.substr(begin, at - begin);
}

/// One indentation step below `node`, whose own indentation is `indent`.
std::string_view IndentStep(const XmlNodeData& node, std::string_view indent) {
  if (node.parent) {
    const XmlNodeData& parent = XmlTreeBuilder::Data(*node.parent);
    // The parent's span is only meaningful in its own source text, so a parent from another source
    // cannot be compared.
    if (!parent.isDocument && parent.source == node.source) {
      const auto parentIndent = IndentOf(parent.source->text(), parent.span.begin);
      // The parent's indentation must be a true prefix: two spaces above six give a step of four.
      // Equal indentation, or tabs against spaces, falls through to the document's unit.
      if (parentIndent && indent.size() > parentIndent->size() &&
          indent.starts_with(*parentIndent)) {
        return indent.substr(parentIndent->size());
      }
    }
  }
  return node.source->indentUnit();
}

/// Where the content of `node` read from the source ends (after its last
/// child element read with it, or its start tag).
std::size_t EndOfReadContent(const XmlNodeData& node, const XmlNodeData*& lastRead) {
  std::size_t end = node.isDocument ? 0 : node.span.startTagEnd;
  for (const auto& child : node.children) {
    const XmlNodeData& data = XmlTreeBuilder::Data(*child);
    // Children read from the source come first, because addChild appends, so the first one not
    // read with this node ends the run.
    if (!data.inParentSpan) break;
    lastRead = &data;
    end = data.span.end;
  }
  // An element released from a document node is no longer a child but still occupies its span in
  // the text, so additions must go after it too.
  for (const auto& [begin, releasedEnd] : node.releasedSpans) {
    if (releasedEnd > end) end = releasedEnd;
  }
  return end;
}

}  // namespace

AddedChildLayout LayoutAddedChildren(const XmlNodeData& node) {
  const std::string_view text = node.source->text();
  const std::string_view lineEnd = node.source->lineEnd();
  const XmlNodeData* lastRead = nullptr;
  const std::size_t gapBegin = EndOfReadContent(node, lastRead);
  const std::size_t contentEnd = node.isDocument ? text.size() : node.span.contentEnd;

  AddedChildLayout layout;
  // Before the line break that leads to the end tag, if one does.
  std::size_t tailBegin = contentEnd;
  while (tailBegin > gapBegin && IsSpace(text[tailBegin - 1])) --tailBegin;
  // Looks for the first break after the last thing that is not whitespace, so trailing text or
  // comments stay ahead of the addition. In "<a>\n  <b/>\n</a>" the content ends at 11 and the
  // break at 10 becomes the insertion point, which leaves that break to lead to the end tag.
  const std::size_t tailBreak = text.substr(0, contentEnd).find_first_of("\r\n", tailBegin);
  const bool endTagOnOwnLine = tailBreak != std::string_view::npos;
  layout.insertAt = endTagOnOwnLine ? tailBreak : contentEnd;

  if (lastRead) {
    layout.separator = LeadBefore(text, lastRead->span.begin);
  } else if (node.isDocument) {
    if (layout.insertAt > 0 && !IsLineBreak(text[layout.insertAt - 1])) layout.separator = lineEnd;
  } else if (const auto indent = IndentOf(text, node.span.begin); indent && !lineEnd.empty()) {
    layout.separator =
        std::string(lineEnd) + std::string(*indent) + std::string(IndentStep(node, *indent));
    // Needed only when no break is left after the insertion point. A node indented by two spaces
    // with a step of two gets "\n    " before each child and "\n  " before its end tag.
    if (!endTagOnOwnLine) layout.closing = std::string(lineEnd) + std::string(*indent);
  }
  return layout;
}

std::string WriteStartTag(const XmlNodeData& element, bool openUp) {
  const std::string_view text = element.source->text();
  std::string out;
  // Offset of the first source character not yet copied to the output.
  std::size_t cursor = element.span.begin;
  std::size_t insertAt = element.span.nameEnd;
  const XmlAttributeData* lastRead = nullptr;
  for (const XmlAttributeData& attribute : element.attributes) {
    if (!attribute.fromSource) continue;
    if (attribute.valueChanged) {
      // The copied piece includes the opening quote, and the cursor then rests on the closing one,
      // which the next copy brings along. This needs the attributes to be in source order.
      out += text.substr(cursor, attribute.valueBegin - cursor);
      out += EscapeAttributeValue(attribute.value, attribute.quote);
      cursor = attribute.valueEnd;
    }
    insertAt = attribute.valueEnd + 1;
    lastRead = &attribute;
  }
  out += text.substr(cursor, insertAt - cursor);

  std::string_view lead = " ";
  char quote = '"';
  if (lastRead) {
    const std::string_view before = LeadBefore(text, lastRead->nameBegin);
    // Plain spacing is not imitated: an attribute set off by three spaces on the same line still
    // gives a lead of one space.
    if (before.find_first_of("\r\n") != std::string_view::npos) lead = before;
    quote = lastRead->quote;
  }
  for (const XmlAttributeData& attribute : element.attributes) {
    if (attribute.fromSource) continue;
    out += lead;
    out += attribute.name;
    out += '=';
    out += quote;
    out += EscapeAttributeValue(attribute.value, quote);
    out += quote;
  }

  std::string_view rest = text.substr(insertAt, element.span.startTagEnd - insertAt);
  if (openUp) {
    // Cuts two characters unseen, so openUp may be set only for a tag that ends in "/>". For "<a
    // />" the rest shrinks from " />" to " " and then to nothing, which gives "<a>".
    rest.remove_suffix(2);  // "/>"
    std::size_t keep = rest.size();
    while (keep > 0 && IsSpace(rest[keep - 1])) --keep;
    if (rest.substr(keep).find_first_of("\r\n") == std::string_view::npos)
      rest = rest.substr(0, keep);
    out += rest;
    out += '>';
  } else {
    out += rest;
  }
  return out;
}

// Tab, CR and LF become references because an XML reader turns literal ones in an attribute value
// into spaces. Only the delimiting quote is escaped, so a double quote inside single quotes stays
// as it is.
std::string EscapeAttributeValue(std::string_view value, char quote) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '\t':
        out += "&#x9;";
        break;
      case '\n':
        out += "&#xA;";
        break;
      case '\r':
        out += "&#xD;";
        break;
      case '"':
        out += quote == '"' ? "&quot;" : "\"";
        break;
      case '\'':
        out += quote == '\'' ? "&apos;" : "'";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace platform::xml_detail
