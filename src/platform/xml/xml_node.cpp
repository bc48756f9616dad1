#include "platform/xml/xml_node.h"

#include <algorithm>
#include <map>

#include "platform/ascii_case.h"
#include "platform/xml/xml_node_data.h"
#include "platform/xml/xml_text_writer.h"

namespace platform {
namespace {

using xml_detail::XmlAttributeData;
using xml_detail::XmlNodeData;

XmlNodeData& Data(XmlNode& node) { return XmlTreeBuilder::Data(node); }
const XmlNodeData& Data(const XmlNode& node) { return XmlTreeBuilder::Data(node); }

/// Marks `node` and the nodes above it as differing from their source text.
/// Stops at the first node already marked: its ancestors are marked too.
void MarkChanged(XmlNode* node) {
  for (; node && !Data(*node).changed; node = Data(*node).parent) Data(*node).changed = true;
}

const XmlNode& TopNode(const XmlNode& node) {
  const XmlNode* top = &node;
  while (Data(*top).parent) top = Data(*top).parent;
  return *top;
}

/// True when `node` is `tree` or lies below it. Walks up from `node` and
/// through `tree` in turns and stops with whichever ends first, so that
/// adding a small element deep down, or a large one near the top, costs what
/// is small.
bool Holds(const XmlNode& tree, const XmlNode& node) {
  const XmlNode* up = &node;
  std::vector<const XmlNode*> down{&tree};
  while (up && !down.empty()) {
    if (up == &tree) return true;
    up = Data(*up).parent;
    const XmlNode* next = down.back();
    down.pop_back();
    if (next == &node) return true;
    for (const auto& child : Data(*next).children) down.push_back(child.get());
  }
  return false;
}

std::string_view LineEndOf(const XmlNode& node) {
  const auto& source = Data(node).source;
  return source ? source->lineEnd() : std::string_view();
}

std::unique_ptr<XmlNode> MakeXmlNode() { return std::make_unique<XmlNode>(); }
std::unique_ptr<XmlNode> MakeXmlValTypeNode() { return std::make_unique<XmlValTypeNode>(); }

std::map<std::string, XmlNodeFactory, std::less<>>& NodeClasses() {
  static std::map<std::string, XmlNodeFactory, std::less<>> classes{
      {"XmlNode", &MakeXmlNode}, {"XmlValTypeNode", &MakeXmlValTypeNode}};
  return classes;
}

}  // namespace

XmlNode::XmlNode() : _Impl(std::make_unique<Impl>()) {}

XmlNode::~XmlNode() {
  // Takes the descendants apart one by one, so that no destructor runs over
  // the depth of the tree.
  std::vector<std::unique_ptr<XmlNode>> pending = std::move(_Impl->children);
  while (!pending.empty()) {
    std::unique_ptr<XmlNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->_Impl->children) pending.push_back(std::move(child));
    node->_Impl->children.clear();
  }
}

std::string XmlNode::className() const { return "XmlNode"; }

std::vector<XmlNode*> XmlNode::findChildren(std::string_view name) const {
  std::vector<XmlNode*> found;
  for (const auto& child : _Impl->children) {
    if (EqualsIgnoringAsciiCase(Data(*child).name, name)) found.push_back(child.get());
  }
  return found;
}

std::optional<std::string> XmlNode::findAttribute(std::string_view name) const {
  for (const XmlAttributeData& attribute : _Impl->attributes) {
    if (EqualsIgnoringAsciiCase(attribute.name, name)) return attribute.value;
  }
  return std::nullopt;
}

std::optional<std::string> XmlNode::getAttribute(std::string_view name) const {
  for (const XmlAttributeData& attribute : _Impl->attributes) {
    if (attribute.name == name) return attribute.value;
  }
  return std::nullopt;
}

std::vector<std::string> XmlNode::getAttributeNames() const {
  std::vector<std::string> names;
  for (const XmlAttributeData& attribute : _Impl->attributes) names.push_back(attribute.name);
  return names;
}

std::vector<XmlAttributeRecord> XmlNode::getAttributes() const {
  std::vector<XmlAttributeRecord> records;
  for (const XmlAttributeData& attribute : _Impl->attributes) {
    XmlAttributeRecord record{attribute.name, attribute.value, std::nullopt};
    if (const std::size_t colon = attribute.name.find(':'); colon != std::string::npos) {
      record.NameSpace = attribute.name.substr(0, colon);
    }
    records.push_back(std::move(record));
  }
  return records;
}

// One value per name: a second call with a name the element carries replaces
// the value (multi-valued attributes are not stored). `name` is the name as
// written; a name without prefix gets `nameSpace` as its prefix. Setting the
// value an attribute already has leaves its source text as it is. A document
// node carries no attributes, so there the call does nothing.
void XmlNode::addAttribute(const std::string& name, const std::string& value,
                           const std::optional<std::string>& nameSpace) {
  if (_Impl->isDocument) return;
  std::string qualified = name;
  if (nameSpace && !nameSpace->empty() && name.find(':') == std::string::npos) {
    qualified = *nameSpace + ":" + name;
  }
  for (XmlAttributeData& attribute : _Impl->attributes) {
    if (attribute.name != qualified) continue;
    if (attribute.value == value) return;
    attribute.value = value;
    attribute.valueChanged = true;
    MarkChanged(this);
    return;
  }
  XmlAttributeData added;
  added.name = std::move(qualified);
  added.value = value;
  _Impl->attributes.push_back(std::move(added));
  MarkChanged(this);
}

std::vector<XmlNode*> XmlNode::getChilds() const {
  std::vector<XmlNode*> childs;
  childs.reserve(_Impl->children.size());
  for (const auto& child : _Impl->children) childs.push_back(child.get());
  return childs;
}

XmlNode* XmlNode::addChild(std::unique_ptr<XmlNode> child) {
  if (!child || Holds(*child, *this)) return nullptr;  // a tree cannot become a part of itself
  if (Data(*child).isDocument) {
    child = child->releaseDocumentElement();
    if (!child) return nullptr;
  }
  XmlNodeData& data = Data(*child);
  data.parent = this;
  data.inParentSpan = false;
  XmlNode* added = _Impl->children.emplace_back(std::move(child)).get();
  MarkChanged(this);
  return added;
}

XmlNode* XmlNode::getParent() const { return _Impl->parent; }

std::string XmlNode::getLocalName() const {
  const std::size_t colon = _Impl->name.find(':');
  return colon == std::string::npos ? _Impl->name : _Impl->name.substr(colon + 1);
}

std::string XmlNode::getName() const { return _Impl->name; }

std::string XmlNode::toString() const {
  return xml_detail::XmlTextWriter(LineEndOf(*this)).write(*this);
}

std::string XmlNode::toXml() const {
  const XmlNode& top = TopNode(*this);
  const std::string text = xml_detail::XmlTextWriter(LineEndOf(top)).write(top);
  const auto& source = Data(top).source;
  return source ? source->encode(text) : text;
}

std::unique_ptr<XmlNode> XmlNode::releaseDocumentElement() {
  if (!_Impl->isDocument || _Impl->children.empty()) return nullptr;
  std::unique_ptr<XmlNode> element = std::move(_Impl->children.front());
  _Impl->children.erase(_Impl->children.begin());
  XmlNodeData& data = Data(*element);
  if (data.inParentSpan) {
    auto& released = _Impl->releasedSpans;
    const std::pair<std::size_t, std::size_t> span{data.span.begin, data.span.end};
    released.insert(std::lower_bound(released.begin(), released.end(), span), span);
  }
  data.parent = nullptr;
  data.inParentSpan = false;
  MarkChanged(this);
  return element;
}

std::string XmlValTypeNode::className() const { return "XmlValTypeNode"; }

void RegisterXmlNodeClass(const std::string& name, XmlNodeFactory factory) {
  if (factory) NodeClasses()[name] = factory;
}

XmlNodeFactory FindXmlNodeClass(std::string_view name) {
  const auto& classes = NodeClasses();
  const auto found = classes.find(name);
  return found == classes.end() ? nullptr : found->second;
}

}  // namespace platform
