#pragma once

// Helpers of the XML node tests.

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/xml_node.h"

namespace platform::xml_test {

/// The bytes of a fixture in src/platform/xml/testdata.
inline std::string ReadTestData(const std::string& name) {
  std::ifstream in(std::string(DEPLOYCORE_SOURCE_DIR) + "/src/platform/xml/testdata/" + name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Parses `text`, which the test expects to be well-formed.
inline std::shared_ptr<XmlNode> Parse(std::string_view text, XmlNodeFactory nodeClass = nullptr) {
  XmlParseResult parsed = XmlSimpleParser(text, nodeClass);
  return parsed.document;
}

/// The first child element called `name` (letter case ignored), or nullptr.
inline XmlNode* Child(const XmlNode* node, std::string_view name) {
  if (!node) return nullptr;
  const std::vector<XmlNode*> found = node->findChildren(name);
  return found.empty() ? nullptr : found.front();
}

/// Follows `path` (element names) down from `node`.
inline XmlNode* Descend(const XmlNode* node, const std::vector<std::string_view>& path) {
  XmlNode* current = const_cast<XmlNode*>(node);
  for (std::string_view name : path) current = Child(current, name);
  return current;
}

/// The child element of `node` whose attribute `key` has `value`.
inline XmlNode* ChildWith(const XmlNode* node, std::string_view name, std::string_view key,
                          std::string_view value) {
  if (!node) return nullptr;
  for (XmlNode* child : node->findChildren(name)) {
    if (child->getAttribute(key) == value) return child;
  }
  return nullptr;
}

/// A copy of `element` as the configuration merge makes one: its text parsed
/// with its own node class, the element taken out of the document node.
inline std::unique_ptr<XmlNode> CloneElement(const XmlNode& element) {
  XmlParseResult parsed =
      XmlSimpleParser(element.toString(), FindXmlNodeClass(element.className()));
  return parsed ? parsed.document->releaseDocumentElement() : nullptr;
}

/// `text` with the only occurrence of `from` replaced by `to` (empty when
/// `from` does not occur exactly once).
inline std::string ReplaceOnce(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) return "";
  return text.replace(at, from.size(), to);
}

}  // namespace platform::xml_test
