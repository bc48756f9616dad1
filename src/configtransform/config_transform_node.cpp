#include "configtransform/config_transform_node.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "messages/create_message.h"
#include "messages/message_table.h"
#include "messages/print_line.h"
#include "messages/std_out_printer.h"
#include "platform/ascii_case.h"

namespace deploycore {

namespace {

/// Letter case folded for the value comparison (A to Z only, as file names
/// compare elsewhere in the library).
std::string LowerCased(const std::string& text) { return platform::ToLowerAscii(text); }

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

/// How many attributes of `transformNode`, from the first on, `candidate`
/// carries with exactly the same value; `names` are the transform node's
/// attribute names.
int LeadingAgreement(const platform::XmlNode& candidate, const platform::XmlNode& transformNode,
                     const std::vector<std::string>& names) {
  int run = 0;
  for (const std::string& name : names) {
    // A missing attribute reads as absent and so ends the run too.
    const std::optional<std::string> own = candidate.getAttribute(name);
    if (!own || *own != transformNode.getAttribute(name)) break;
    ++run;
  }
  return run;
}

}  // namespace

/// The children of one configuration node, indexed so that a transform element
/// finds the child it stands for without rating every sibling: by local name
/// (the first child of each), and by each attribute's name and current value
/// (the children that carry it, in document order). A child rates above 1
/// only when it carries the transform element's first attribute with its
/// value, so only those children are rated. The index follows the merge: a
/// copied-in child is appended, a merged value moves its child to the new key.
class ConfigTransformNode::ChildIndex {
 public:
  explicit ChildIndex(const ConfigTransformNode& parent) {
    for (platform::XmlNode* child : parent.getChilds()) {
      if (ConfigTransformNode* candidate = AsTransformNode(child)) add(*candidate);
    }
  }

  /// The child `transformNode` stands for (as the matching pass finds it), or
  /// nullptr.
  ConfigTransformNode* match(const ConfigTransformNode& transformNode) const {
    const std::string localName = transformNode.getLocalName();
    const auto named = _FirstByLocalName.find(localName);
    if (named == _FirstByLocalName.end()) return nullptr;
    std::size_t best = named->second;
    int bestRun = 0;
    const std::vector<std::string> names = transformNode.getAttributeNames();
    if (!names.empty()) {
      const auto agreeing = _ByAttribute.find(
          Key(localName, names.front(), transformNode.getAttribute(names.front()).value_or("")));
      if (agreeing != _ByAttribute.end()) {
        for (const std::size_t position : agreeing->second) {
          const int run = LeadingAgreement(*_Children[position], transformNode, names);
          if (run > bestRun) {
            best = position;
            bestRun = run;
          }
        }
      }
    }
    return _Children[best];
  }

  /// Indexes a child appended to the parent.
  void add(ConfigTransformNode& child) {
    const std::size_t position = _Children.size();
    _Children.push_back(&child);
    _Positions.emplace(&child, position);
    const std::string localName = child.getLocalName();
    _FirstByLocalName.emplace(localName, position);
    for (const platform::XmlAttributeRecord& attribute : child.getAttributes()) {
      _ByAttribute[Key(localName, attribute.Name, attribute.Value)].insert(position);
    }
  }

  /// Moves `child` from the key of its attribute's old value to the new one.
  void update(const ConfigTransformNode& child, const std::string& name,
              const std::optional<std::string>& oldValue,
              const std::optional<std::string>& newValue) {
    if (oldValue == newValue) return;
    const auto found = _Positions.find(&child);
    if (found == _Positions.end()) return;
    const std::string localName = child.getLocalName();
    if (oldValue) {
      const auto entry = _ByAttribute.find(Key(localName, name, *oldValue));
      if (entry != _ByAttribute.end()) entry->second.erase(found->second);
    }
    if (newValue) _ByAttribute[Key(localName, name, *newValue)].insert(found->second);
  }

 private:
  static std::string Key(const std::string& localName, const std::string& name,
                         const std::string& value) {
    // Names hold no NUL, so the key splits only one way.
    std::string key;
    key.reserve(localName.size() + name.size() + value.size() + 2);
    key.append(localName).append(1, '\0').append(name).append(1, '\0').append(value);
    return key;
  }

  std::vector<ConfigTransformNode*> _Children;
  std::unordered_map<const ConfigTransformNode*, std::size_t> _Positions;
  std::unordered_map<std::string, std::size_t> _FirstByLocalName;
  std::unordered_map<std::string, std::set<std::size_t>> _ByAttribute;
};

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
  if (oldValue.getValues().size() != newValue.getValues().size()) return false;
  // Lower-cased copies: the callers' values, and so the documents, keep their case.
  const std::vector<std::string> oldTexts = LowerCased(oldValue.getValues());
  const std::vector<std::string> newTexts = LowerCased(newValue.getValues());
  // One-way containment with equal counts: (a, a) and (a, b) count as equal.
  return std::all_of(oldTexts.begin(), oldTexts.end(), [&newTexts](const std::string& text) {
    return std::find(newTexts.begin(), newTexts.end(), text) != newTexts.end();
  });
}

void ConfigTransformNode::setAttribute(const std::string& name, const AttributeValue& value,
                                       const std::optional<std::string>& nameSpace) {
  // addAttribute replaces the value a name already has, so of several values
  // the last one stays on the node.
  for (const std::string& text : value.getValues()) addAttribute(name, text, nameSpace);
}

std::string ConfigTransformNode::getLocalPath() const {
  // Walks up by parent links rather than recursing: documents may nest deeply.
  std::vector<std::string> names;
  std::size_t length = 0;
  for (const platform::XmlNode* node = this; node != nullptr; node = node->getParent()) {
    names.push_back(node->getLocalName());
    length += names.back().size() + 1;
  }
  std::string path;
  path.reserve(length);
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
  // Reporting the final rating alone picks the same candidate as reporting
  // each step: bitForMaxAffinity keeps the first of the strictly highest.
  _Affinity = 1 + LeadingAgreement(*this, transformNode, transformNode.getAttributeNames());
  transformNode.bitForMaxAffinity(*this, *_Affinity);
  return *this;
}

ConfigTransformNode* ConfigTransformNode::getChildMaxAffinity() const {
  return _ChildWithMaxAffinity;
}

ConfigTransformNode& ConfigTransformNode::updateAttributes(const ConfigTransformNode& transformNode,
                                                           StdOutPrinter& printer) {
  const std::string path = printer.takesVerbose() ? transformNode.getLocalPath() : std::string();
  _mergeAttributes(transformNode.getAttributes(), path, nullptr, printer);
  return *this;
}

void ConfigTransformNode::_mergeAttributes(
    const std::vector<platform::XmlAttributeRecord>& attributes, const std::string& path,
    ChildIndex* index, StdOutPrinter& printer) {
  for (const platform::XmlAttributeRecord& attribute : attributes) {
    const std::optional<std::string> old = getAttribute(attribute.Name);
    if (isAttributeValueEqual(old, attribute.Value)) {
      // Kept as it is, in its own letter case.
      PrintVerboseLine(printer, kMessagePreserveAttribute, path, attribute.Name, old);
      continue;
    }
    if (old) {
      PrintVerboseLine(printer, kMessageChangeAttribute, path, attribute.Name, old,
                       attribute.Value);
    } else {
      PrintVerboseLine(printer, kMessageAddAttribute, path, attribute.Name, attribute.Value);
    }
    setAttribute(attribute.Name, attribute.Value, attribute.NameSpace);
    if (index) index->update(*this, attribute.Name, old, getAttribute(attribute.Name));
  }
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

ConfigTransformNode* ConfigTransformNode::_applyChild(ConfigTransformNode& transformChild,
                                                      const std::string& path, ChildIndex& index,
                                                      StdOutPrinter& printer) {
  // Earlier copies are candidates too: the index holds them.
  if (ConfigTransformNode* match = index.match(transformChild)) {
    match->_mergeAttributes(transformChild.getAttributes(), path, &index, printer);
    return match;
  }
  // A document holds one element: a transform whose top element is named
  // otherwise must not make the merged file ill-formed with a second one.
  if (_isDocumentNode()) return nullptr;
  PrintVerboseLine(printer, kMessageAddNode, path);
  // addChild makes the copy the last child element and lays it out like its
  // siblings (indentation and line ends); the rest of the document keeps its text.
  if (std::unique_ptr<platform::XmlNode> copy = transformChild.clone()) {
    if (ConfigTransformNode* added = AsTransformNode(addChild(std::move(copy)))) index.add(*added);
  }
  return nullptr;
}

bool ConfigTransformNode::_isDocumentNode() const {
  return getParent() == nullptr && getLocalName().empty();
}

ConfigTransformNode& ConfigTransformNode::transform(const ConfigTransformNode& transformNode,
                                                    StdOutPrinter& printer) {
  // Depth first, as a recursion over the transform tree would go (a matched
  // element's attributes, then its whole subtree, then its next sibling), but
  // with an explicit stack so that deeply nested documents cannot exhaust the
  // call stack. Each level pairs a configuration node with the children of the
  // transform node it stands for, taken once when the level begins. The path
  // the messages name grows and shrinks with the stack rather than being
  // walked up for every element, and each configuration node's children are
  // indexed once, when a transform element is first matched among them.
  struct Level {
    ConfigTransformNode* configNode;
    std::vector<platform::XmlNode*> transformChildren;
    std::size_t next;
    std::size_t pathLength;  ///< the transform parent's path is path[0, pathLength)
  };
  std::unordered_map<const ConfigTransformNode*, ChildIndex> indexes;
  const auto indexOf = [&indexes](ConfigTransformNode& node) -> ChildIndex& {
    auto found = indexes.find(&node);
    if (found == indexes.end()) found = indexes.emplace(&node, ChildIndex(node)).first;
    return found->second;
  };
  std::string path = transformNode.getLocalPath();
  std::vector<Level> levels;
  levels.push_back({this, transformNode.getChilds(), 0, path.size()});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.transformChildren.size()) {
      levels.pop_back();
      continue;
    }
    ConfigTransformNode* transformChild = AsTransformNode(level.transformChildren[level.next++]);
    if (transformChild == nullptr) continue;
    path.resize(level.pathLength);
    path.append(1, '/').append(transformChild->getLocalName());
    // `level` is not used past this point: pushing may move it.
    ConfigTransformNode* configNode = level.configNode;
    if (ConfigTransformNode* match =
            configNode->_applyChild(*transformChild, path, indexOf(*configNode), printer)) {
      levels.push_back({match, transformChild->getChilds(), 0, path.size()});
    }
  }
  return *this;
}

}  // namespace deploycore
