/*
 * Writes a tree by copying source text and laying the changes in between. An unchanged node is
 * copied whole by enter(); a changed one gets a new start tag and a frame on the stack, its
 * children are written in order, and leave() adds what follows them. The cursor of a frame marks
 * how far the source text of its node has been used.
 */
#include "platform/xml/xml_text_writer.h"

#include <algorithm>

#include "platform/xml/xml_text_encoding.h"

namespace platform::xml_detail {

std::string XmlTextWriter::write(const XmlNode& node) {
  _Out.clear();
  _Stack.clear();
  enter(XmlTreeBuilder::Data(node));
  while (!_Stack.empty()) {
    Frame& frame = _Stack.back();
    const XmlNodeData& parent = *frame.node;
    if (frame.nextChild == parent.children.size()) {
      // Moved out before the pop, because `frame` refers to the element that the pop destroys.
      const Frame finished = std::move(frame);
      _Stack.pop_back();
      leave(finished);
      continue;
    }
    const XmlNodeData& child = XmlTreeBuilder::Data(*parent.children[frame.nextChild++]);
    if (child.inParentSpan) {
      copy(parent, frame.cursor, child.span.begin);
      frame.cursor = child.span.end;
    } else {
      // Done for the first added child only; later ones just get the separator.
      if (!frame.writingAdded && parent.source) {
        frame.layout = LayoutAddedChildren(parent);
        copy(parent, frame.cursor, frame.layout.insertAt);
        frame.cursor = frame.layout.insertAt;
      }
      frame.writingAdded = true;
      emit(parent, frame.layout.separator);
    }
    enter(child);  // may push: `frame` is not used after this
  }
  return std::move(_Out);
}

void XmlTextWriter::enter(const XmlNodeData& node) {
  if (node.source && !node.changed) {
    copy(node, node.isDocument ? 0 : node.span.begin, node.span.end);
    return;
  }
  Frame frame;
  frame.node = &node;
  if (!node.isDocument) {
    // A self-closing tag that gained children is opened up here, and leave() writes the end tag
    // that its source lacks.
    const bool openUp = node.span.selfClosing && !node.children.empty();
    emit(node, WriteStartTag(node, openUp));
    if (node.span.selfClosing && !openUp) return;
    frame.cursor = node.span.startTagEnd;
  }
  _Stack.push_back(std::move(frame));
}

void XmlTextWriter::leave(const Frame& frame) {
  const XmlNodeData& node = *frame.node;
  if (frame.writingAdded) emit(node, frame.layout.closing);
  if (!node.source) return;
  if (node.span.selfClosing) {
    _Out += "</" + node.name + ">";
  } else {
    copy(node, frame.cursor, node.span.end);  // the rest of the content and the end tag
  }
}

void XmlTextWriter::emit(const XmlNodeData& node, std::string_view text) {
  const std::string_view own = node.source ? node.source->lineEnd() : std::string_view();
  if (_LineEnd.empty() || own.empty() || own == _LineEnd) {
    _Out += text;
  } else {
    _Out += ConvertLineEnds(text, _LineEnd);
  }
}

void XmlTextWriter::copy(const XmlNodeData& node, std::size_t from, std::size_t to) {
  const std::string_view text = node.source->text();
  // Cuts the spans of released elements out of the copied range, moving `from` past each one.
  for (const auto& [begin, end] : node.releasedSpans) {
    if (end <= from || begin >= to) continue;
    if (begin > from) emit(node, text.substr(from, begin - from));
    from = std::max(from, end);
  }
  if (to > from) emit(node, text.substr(from, to - from));
}

}  // namespace platform::xml_detail
