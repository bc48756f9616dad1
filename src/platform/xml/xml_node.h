#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class XmlNode;
class XmlDocumentSource;  // the original text a parsed tree is written back from

/// One attribute of an element, as `getAttributes` lists it.
struct XmlAttributeRecord {
  std::string Name;                      ///< the name as written, prefix included
  std::string Value;                     ///< the decoded value
  std::optional<std::string> NameSpace;  ///< the prefix of a prefixed name, else absent
};

/// Makes an empty node of one node class; parsing with a class uses it for
/// every node of the tree.
using XmlNodeFactory = std::unique_ptr<XmlNode> (*)();

/// A node of a parsed XML tree: the document node (empty local name) or an
/// element. Text, comments and processing instructions are kept in the tree so
/// that the document is written back as it was read, but they are not children.
///
/// A tree is owned by its document node (held by a shared_ptr); children are
/// owned by their parent. No operation recurses over the depth of a tree.
class XmlNode {
 public:
  XmlNode();
  virtual ~XmlNode();
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  /// The name of the node's class, registered with `RegisterXmlNodeClass`.
  virtual std::string className() const;

  // By-name lookup, letter case ignored.
  /// Child elements whose name equals `name` (empty when none).
  std::vector<XmlNode*> findChildren(std::string_view name) const;
  /// The value of the attribute whose name equals `name`, or absent.
  std::optional<std::string> findAttribute(std::string_view name) const;

  /// The value of the attribute of exactly this name, or absent.
  std::optional<std::string> getAttribute(std::string_view name) const;
  /// Attribute names in the order they stand in the element.
  std::vector<std::string> getAttributeNames() const;
  /// One record per attribute, in the same order.
  std::vector<XmlAttributeRecord> getAttributes() const;
  /// Afterwards the node carries `value` under `name`, in place of any value it
  /// had (a second call with the same name replaces the first value:
  /// multi-valued attributes are not stored); a new attribute goes after the
  /// existing ones. How either is written: xml_layout.h.
  void addAttribute(const std::string& name, const std::string& value,
                    const std::optional<std::string>& nameSpace);

  /// Child elements in document order.
  std::vector<XmlNode*> getChilds() const;
  /// Makes `child` (an element, or a document node whose element is taken)
  /// the last child element of this node, laid out like its siblings
  /// (xml_layout.h); returns it, or nullptr when there is no element to add.
  XmlNode* addChild(std::unique_ptr<XmlNode> child);
  /// The parent node; nullptr for the node the parser returned.
  XmlNode* getParent() const;
  /// The name without namespace prefix; empty for the document node.
  std::string getLocalName() const;
  /// The name as written, prefix included.
  std::string getName() const;

  /// This node's own XML text (UTF-8) with attributes and descendants; for a
  /// node nothing changed, exactly the text it was read from.
  std::string toString() const;
  /// The whole document this node belongs to, as the content of a file (in the
  /// encoding it was read in, byte order mark included).
  std::string toXml() const;

  /// Takes the document element out of a document node (for a copy made by
  /// parsing `toString()`); nullptr when there is none.
  std::unique_ptr<XmlNode> releaseDocumentElement();

 private:
  friend class XmlTreeBuilder;
  struct Impl;
  std::unique_ptr<Impl> _Impl;
};

/// The node class that configuration nodes derive from.
class XmlValTypeNode : public XmlNode {
 public:
  std::string className() const override;
};

/// Registers a node class under its name so that `FindXmlNodeClass` finds it.
void RegisterXmlNodeClass(const std::string& name, XmlNodeFactory factory);
/// The factory registered under `name` (XmlNode and XmlValTypeNode always are),
/// or nullptr.
XmlNodeFactory FindXmlNodeClass(std::string_view name);

/// What parsing gives: the document node, or absent with the reader's
/// description of the error (with line and column).
struct XmlParseResult {
  std::shared_ptr<XmlNode> document;
  std::string error;
  explicit operator bool() const { return document != nullptr; }
};

/// Parses a whole text (UTF-8 with or without byte order mark, or UTF-16) into
/// a tree whose nodes are made by `nodeClass` (plain XmlNode when nullptr).
XmlParseResult XmlSimpleParser(std::string_view text, XmlNodeFactory nodeClass = nullptr);

}  // namespace platform
