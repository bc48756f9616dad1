#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configtransform/attribute_value.h"
#include "messages/std_out_printer.h"
#include "platform/xml/xml_node.h"

namespace deploycore {

/// The node class of parsed configuration and transform documents. A transform
/// document mirrors the configuration document's structure; `transform` merges
/// it into the configuration tree: each transform element is matched, by local
/// name and agreeing attributes, to a child of the configuration element its
/// parent stands for, its attributes are merged into that child, and an element
/// that stands for nothing is copied in. Decisions are printed at verbose level.
///
/// One class plays both roles: a configuration node keeps its latest rating, a
/// transform node the state of its matching pass.
class ConfigTransformNode : public platform::XmlValTypeNode {
 public:
  /// The name the class is registered under.
  static constexpr std::string_view kClassName = "ConfigTransformNode";

  /// Registers the class with the node library (once; later calls do nothing)
  /// and returns its factory, for `platform::XmlSimpleParser`.
  static platform::XmlNodeFactory Register();
  /// Makes an empty node of this class.
  static std::unique_ptr<platform::XmlNode> Create();

  std::string className() const override;

  /// Sets the attribute through the node library's `addAttribute`, once per
  /// value in order. A value without texts (absent) changes nothing.
  void setAttribute(const std::string& name, const AttributeValue& value,
                    const std::optional<std::string>& nameSpace);

  /// The local names from the topmost node down to this one, joined by "/". A
  /// document node's local name is empty, so a path in a parsed document
  /// begins with "/" (/configuration/appSettings/add).
  std::string getLocalPath() const;

  // The matching pass, on a transform node T against the children of a
  // configuration node: T.bitInit(), then child.rateAffinity(T) for every
  // child in order, then T.getChildMaxAffinity(). `transform` finds the same
  // child through an index of the children, without rating each of them.

  /// Starts a matching pass on this transform node.
  ConfigTransformNode& bitInit();
  /// Records `child` as the best candidate when `affinity` is strictly higher
  /// than the best so far (so the earlier candidate wins a tie).
  ConfigTransformNode& bitForMaxAffinity(ConfigTransformNode& child, int affinity);
  /// Rates this configuration node as a match for `transformNode` and reports
  /// each step to it: 0 when the local names differ, otherwise 1 plus the
  /// length of the leading run of its attributes that this node carries with
  /// exactly the same value (letter case counts).
  ConfigTransformNode& rateAffinity(ConfigTransformNode& transformNode);
  /// The first candidate with the highest rating (at least 1), or nullptr.
  ConfigTransformNode* getChildMaxAffinity() const;

  /// Merges the attributes of `transformNode` into this configuration node:
  /// added when missing, replaced when the values differ other than in letter
  /// case, otherwise kept; prints messages 24, 23 or 25 for each through
  /// `printer`.
  ConfigTransformNode& updateAttributes(const ConfigTransformNode& transformNode,
                                        StdOutPrinter& printer);

  /// A copy of this node with its attributes and descendants, made by parsing
  /// its XML text with its own node class; the element itself, not a document
  /// node holding it. nullptr when the text cannot be parsed.
  std::unique_ptr<platform::XmlNode> clone() const;

  /// Applies the children of `transformNode` to the children of this
  /// configuration node, depth first, changing this tree in place; copies in
  /// (message 22) each transform element whose local name no child carries.
  /// The merge's lines go to `printer`.
  ConfigTransformNode& transform(const ConfigTransformNode& transformNode, StdOutPrinter& printer);

 private:
  friend struct ConfigTransformNodeTestAccess;

  /// True when both values hold equally many texts and every text of `oldValue`
  /// occurs in `newValue`, letter case ignored (absent is the empty sequence).
  static bool isAttributeValueEqual(const AttributeValue& oldValue, const AttributeValue& newValue);

  class ChildIndex;

  /// The one step of `transform` for one transform child: matches it among
  /// this node's children (through their `index`) and merges it, or copies it
  /// in. `path` is the child's local path, for the messages. Returns the
  /// matched child, whose own children come next, or nullptr.
  ConfigTransformNode* _applyChild(ConfigTransformNode& transformChild, const std::string& path,
                                   ChildIndex& index, StdOutPrinter& printer);
  /// `updateAttributes` with the transform node's attributes and local path
  /// given; keeps `index` (when given) in step with the changed values.
  void _mergeAttributes(const std::vector<platform::XmlAttributeRecord>& attributes,
                        const std::string& path, ChildIndex* index, StdOutPrinter& printer);

  /// True for the node the XML reader returned for a whole document.
  bool _isDocumentNode() const;

  std::optional<int> _Affinity;          ///< on a configuration node: its latest rating
  std::optional<int> _MaxChildAffinity;  ///< on a transform node: best rating of the pass
  ConfigTransformNode* _ChildWithMaxAffinity = nullptr;  ///< on a transform node: its match
};

}  // namespace deploycore
