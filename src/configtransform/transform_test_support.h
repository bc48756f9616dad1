#pragma once

// Helpers shared by the tests of the configuration merge.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "configtransform/config_transform_node.h"
#include "messages/recording_printer_test_support.h"

namespace deploycore {

/// Reaches the parts of the class that the merge keeps to itself.
struct ConfigTransformNodeTestAccess {
  static bool isAttributeValueEqual(const AttributeValue& oldValue,
                                    const AttributeValue& newValue) {
    return ConfigTransformNode::isAttributeValueEqual(oldValue, newValue);
  }
  static std::optional<int> affinity(const ConfigTransformNode& node) { return node._Affinity; }
};

namespace testing_support {

/// A parsed document whose nodes are all ConfigTransformNode.
struct ParsedDocument {
  std::shared_ptr<platform::XmlNode> document;
  ConfigTransformNode* root = nullptr;  ///< the document node as the merge's class
};

inline ParsedDocument Parse(std::string_view text) {
  ParsedDocument parsed;
  platform::XmlParseResult result =
      platform::XmlSimpleParser(text, ConfigTransformNode::Register());
  EXPECT_TRUE(result) << result.error << "\n" << text;
  parsed.document = result.document;
  parsed.root = dynamic_cast<ConfigTransformNode*>(parsed.document.get());
  EXPECT_NE(parsed.root, nullptr) << "the document node is not of the merge's class";
  return parsed;
}

/// The element reached from `node` by child positions (0-based), or nullptr.
inline ConfigTransformNode* ChildAt(platform::XmlNode* node, std::initializer_list<int> positions) {
  for (int position : positions) {
    if (node == nullptr) return nullptr;
    const std::vector<platform::XmlNode*> children = node->getChilds();
    if (position >= static_cast<int>(children.size())) return nullptr;
    node = children[position];
  }
  return dynamic_cast<ConfigTransformNode*>(node);
}

/// A compact structural form of a small tree: name[attr=value,...](children).
inline std::string Describe(const platform::XmlNode& node) {
  std::string text = node.getName();
  const std::vector<platform::XmlAttributeRecord> attributes = node.getAttributes();
  if (!attributes.empty()) {
    text += '[';
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      if (i > 0) text += ',';
      text += attributes[i].Name + "=" + attributes[i].Value;
    }
    text += ']';
  }
  const std::vector<platform::XmlNode*> children = node.getChilds();
  if (!children.empty()) {
    text += '(';
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (i > 0) text += ',';
      text += Describe(*children[i]);
    }
    text += ')';
  }
  return text;
}

/// Registers a recording host printer for the length of a test.
class RecordingPrinterTest : public ::testing::Test {
 protected:
  /// The merge's lines: it prints verbose lines only.
  std::vector<std::string> verboseLines() const { return printer.at("verbose"); }
  /// Lines of the other levels (none expected).
  std::vector<std::string> otherLines() const {
    std::vector<std::string> other = printer.at("out");
    for (std::string& line : printer.at("debug")) other.push_back(std::move(line));
    return other;
  }
  RecordingPrinter printer;
};

}  // namespace testing_support
}  // namespace deploycore
