#pragma once

// What a node holds (the inside of XmlNode::Impl), shared by the node, the
// tree builder and the writer.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/xml/xml_document_source.h"
#include "platform/xml/xml_node.h"

namespace platform::xml_detail {

/// One attribute: its name and decoded value, and where it stands in the
/// source text when it was read from one.
struct XmlAttributeData {
  std::string name;
  std::string value;
  bool fromSource = false;    ///< read from the source; else added
  bool valueChanged = false;  ///< the value differs from the source's
  std::size_t nameBegin = 0;
  std::size_t valueBegin = 0;  ///< just after the opening quote
  std::size_t valueEnd = 0;    ///< at the closing quote
  char quote = '"';
};

/// Offsets of an element's parts in its source text.
struct XmlElementSpan {
  std::size_t begin = 0;        ///< the '<' of the start tag
  std::size_t nameEnd = 0;      ///< just after the element name
  std::size_t startTagEnd = 0;  ///< just after the start tag's '>'
  std::size_t contentEnd = 0;   ///< the '<' of the end tag (startTagEnd when self-closing)
  std::size_t end = 0;          ///< just after the element
  bool selfClosing = false;     ///< written as <a/> or <a />
};

struct XmlNodeData {
  bool isDocument = true;  ///< a document node; elements are made by the builder
  std::string name;        ///< as written, prefix included; empty for a document
  std::vector<XmlAttributeData> attributes;

  XmlNode* parent = nullptr;
  /// Child elements: first those read with this node (their text lies inside
  /// this node's span), then the added ones in the order they were added.
  std::vector<std::unique_ptr<XmlNode>> children;

  /// The text this node was read from; absent for a document node made by a
  /// factory. Elements always have one.
  std::shared_ptr<const XmlDocumentSource> source;
  XmlElementSpan span;
  bool inParentSpan = false;  ///< written as part of the parent's source text
  /// Spans of elements taken out of this document node, left out when writing.
  std::vector<std::pair<std::size_t, std::size_t>> releasedSpans;
  /// This node or a node below it differs from the source text (an attribute
  /// value, an added attribute or child, a released element).
  bool changed = false;
};

}  // namespace platform::xml_detail

namespace platform {

struct XmlNode::Impl : xml_detail::XmlNodeData {};

/// Reaches a node's data from the tree builder, the writer and the layout.
class XmlTreeBuilder {
 public:
  static xml_detail::XmlNodeData& Data(XmlNode& node) { return *node._Impl; }
  static const xml_detail::XmlNodeData& Data(const XmlNode& node) { return *node._Impl; }

  /// Builds the tree of `source`'s text with nodes made by `nodeClass`.
  static XmlParseResult Build(const std::shared_ptr<const XmlDocumentSource>& source,
                              XmlNodeFactory nodeClass);
};

}  // namespace platform
