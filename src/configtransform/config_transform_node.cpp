#include "configtransform/config_transform_node.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "messages/create_message.h"
#include "messages/std_out_printer.h"

namespace deploycore {

namespace {

/// Letter case folded for the value comparison (A to Z only, as file names
/// compare elsewhere in the library).
std::string LowerCased(const std::string& text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::vector<std::string> LowerCased(const std::vector<std::string>& texts) {
  std::vector<std::string> result;
  result.reserve(texts.size());
  for (const std::string& text : texts) result.push_back(LowerCased(text));
  return result;
}

/// The node as this class, or nullptr for a node of another class (a tree
/// parsed with this class holds none; such a node takes no part in the merge).
ConfigTransformNode* AsTransformNode(platform::XmlNode* node) {
  return dynamic_cast<ConfigTransformNode*>(node);
}

}  // namespace

platform::XmlNodeFactory ConfigTransformNode::Register() {
  // Registered on first use rather than by a static initializer, whose order
  // across static libraries is not defined.
  static const bool registered = [] {
    platform::RegisterXmlNodeClass(std::string(kClassName), &Create);
    return true;
  }();
  (void)registered;
  return &Create;
}

std::unique_ptr<platform::XmlNode> ConfigTransformNode::Create() {
  return std::make_unique<ConfigTransformNode>();
}

std::string ConfigTransformNode::className() const { return std::string(kClassName); }

bool ConfigTransformNode::isAttributeValueEqual(const AttributeValue& oldValue,
                                                const AttributeValue& newValue) {
  if (oldValue.values().size() != newValue.values().size()) return false;
  // Lower-cased copies: the callers' values, and so the documents, keep their case.
  const std::vector<std::string> oldTexts = LowerCased(oldValue.values());
  const std::vector<std::string> newTexts = LowerCased(newValue.values());
  // One-way containment with equal counts: (a, a) and (a, b) count as equal.
  return std::all_of(oldTexts.begin(), oldTexts.end(), [&newTexts](const std::string& text) {
    return std::find(newTexts.begin(), newTexts.end(), text) != newTexts.end();
  });
}

void ConfigTransformNode::setAttribute(const std::string& name, const AttributeValue& value,
                                       const std::optional<std::string>& nameSpace) {
  // addAttribute replaces the value a name already has, so of several values
  // the last one stays on the node.
  for (const std::string& text : value.values()) addAttribute(name, text, nameSpace);
}

std::string ConfigTransformNode::getLocalPath() const {
  // Walks up by parent links rather than recursing: documents may nest deeply.
  std::vector<std::string> names;
  for (const platform::XmlNode* node = this; node != nullptr; node = node->getParent()) {
    names.push_back(node->getLocalName());
  }
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (name != names.rbegin()) path += '/';
    path += *name;
  }
  return path;
}

ConfigTransformNode& ConfigTransformNode::bitInit() {
  _MaxChildAffinity = 0;
  _ChildWithMaxAffinity = nullptr;
  return *this;
}

ConfigTransformNode& ConfigTransformNode::bitForMaxAffinity(ConfigTransformNode& child,
                                                            int affinity) {
  // Before any bitInit the best rating so far counts as 0.
  if (affinity > _MaxChildAffinity.value_or(0)) {
    _ChildWithMaxAffinity = &child;
    _MaxChildAffinity = affinity;
  }
  return *this;
}

ConfigTransformNode& ConfigTransformNode::rateAffinity(ConfigTransformNode& transformNode) {
  _Affinity = 0;
  if (getLocalName() != transformNode.getLocalName()) return *this;
  _Affinity = 1;
  transformNode.bitForMaxAffinity(*this, *_Affinity);
  for (const std::string& name : transformNode.getAttributeNames()) {
    // A missing attribute reads as absent and so ends the run too.
    const std::optional<std::string> own = getAttribute(name);
    if (!own || *own != transformNode.getAttribute(name)) break;
    _Affinity = *_Affinity + 1;
    transformNode.bitForMaxAffinity(*this, *_Affinity);
  }
  return *this;
}

ConfigTransformNode* ConfigTransformNode::getChildMaxAffinity() const {
  return _ChildWithMaxAffinity;
}

ConfigTransformNode& ConfigTransformNode::updateAttributes(
    const ConfigTransformNode& transformNode) {
  StdOutPrinter printer;
  std::optional<std::string> path;  // the transform node's path, made on first need
  const auto localPath = [&]() -> const std::string& {
    if (!path) path = transformNode.getLocalPath();
    return *path;
  };
  for (const platform::XmlAttributeRecord& attribute : transformNode.getAttributes()) {
    const std::optional<std::string> old = getAttribute(attribute.Name);
    if (isAttributeValueEqual(old, attribute.Value)) {
      // Kept as it is, in its own letter case.
      printer.verboseLine(CreateMessage(25, localPath(), attribute.Name, old));
      continue;
    }
    if (old) {
      printer.verboseLine(CreateMessage(23, localPath(), attribute.Name, old, attribute.Value));
    } else {
      printer.verboseLine(CreateMessage(24, localPath(), attribute.Name, attribute.Value));
    }
    setAttribute(attribute.Name, attribute.Value, attribute.NameSpace);
  }
  return *this;
}

std::unique_ptr<platform::XmlNode> ConfigTransformNode::clone() const {
  Register();
  platform::XmlNodeFactory nodeClass = platform::FindXmlNodeClass(className());
  // A derived class that was never registered still copies as this class, so
  // that the copy can be matched by later transform elements.
  if (nodeClass == nullptr) nodeClass = &Create;
  platform::XmlParseResult parsed = platform::XmlSimpleParser(toString(), nodeClass);
  if (!parsed) return nullptr;
  // The element itself: added as a child, it is what a later transform sibling
  // of the same local name is matched against and merged into.
  return parsed.document->releaseDocumentElement();
}

ConfigTransformNode* ConfigTransformNode::_applyChild(ConfigTransformNode& transformChild) {
  transformChild.bitInit();
  // Listed afresh for every transform child: earlier copies are candidates too.
  for (platform::XmlNode* child : getChilds()) {
    if (ConfigTransformNode* candidate = AsTransformNode(child)) {
      candidate->rateAffinity(transformChild);
    }
  }
  if (ConfigTransformNode* match = transformChild.getChildMaxAffinity()) {
    match->updateAttributes(transformChild);
    return match;
  }
  // A document holds one element: a transform whose top element is named
  // otherwise must not make the merged file ill-formed with a second one.
  if (_isDocumentNode()) return nullptr;
  StdOutPrinter printer;
  printer.verboseLine(CreateMessage(22, transformChild.getLocalPath()));
  // addChild makes the copy the last child element and lays it out like its
  // siblings (indentation and line ends); the rest of the document keeps its text.
  if (std::unique_ptr<platform::XmlNode> copy = transformChild.clone()) addChild(std::move(copy));
  return nullptr;
}

bool ConfigTransformNode::_isDocumentNode() const {
  return getParent() == nullptr && getLocalName().empty();
}

ConfigTransformNode& ConfigTransformNode::transform(const ConfigTransformNode& transformNode) {
  // Depth first, as a recursion over the transform tree would go (a matched
  // element's attributes, then its whole subtree, then its next sibling), but
  // with an explicit stack so that deeply nested documents cannot exhaust the
  // call stack. Each level pairs a configuration node with the children of the
  // transform node it stands for, taken once when the level begins.
  struct Level {
    ConfigTransformNode* configNode;
    std::vector<platform::XmlNode*> transformChildren;
    std::size_t next;
  };
  std::vector<Level> levels;
  levels.push_back({this, transformNode.getChilds(), 0});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.transformChildren.size()) {
      levels.pop_back();
      continue;
    }
    ConfigTransformNode* transformChild = AsTransformNode(level.transformChildren[level.next++]);
    if (transformChild == nullptr) continue;
    // `level` is not used past this point: pushing may move it.
    if (ConfigTransformNode* match = level.configNode->_applyChild(*transformChild)) {
      levels.push_back({match, transformChild->getChilds(), 0});
    }
  }
  return *this;
}

}  // namespace deploycore
