// The node interface: lookups, attributes, children, names, node classes.

#include "platform/xml/xml_node.h"

#include <gtest/gtest.h>

#include "platform/xml/xml_test_support.h"

namespace platform {
namespace {

using xml_test::Child;
using xml_test::Descend;
using xml_test::Parse;

/// The path of names from the node the parser returned down to `node`.
std::string PathOf(const XmlNode* node) {
  // Starting from the node's own name and putting each parent's name in front builds the path from
  // the top down, with no reversal at the end.
  std::string path = node->getLocalName();
  for (const XmlNode* parent = node->getParent(); parent; parent = parent->getParent()) {
    // The document node's local name is empty, so a walk that reaches it leaves a leading slash:
    // add becomes appSettings/add, then configuration/appSettings/add, then
    // /configuration/appSettings/add.
    path = parent->getLocalName() + "/" + path;
  }
  return path;
}

// Platform holds two elements whose names differ in letter case, mixed with text, an instruction
// and a CDATA section. The Target inside the CDATA is character data, so a third child would mean
// it was read as markup.
constexpr const char* kDeployFile = R"(<?xml version="1.0"?>
<Deploy>
  <!-- one platform -->
  <Platform Name="web">
    text between
    <Target name="site" DEPLOY="all" ignore-assets="yes"/>
    <?note?>
    <TARGET name="api" deploy="build-result"/>
    <![CDATA[<Target name="not-an-element"/>]]>
  </Platform>
</Deploy>
)";

TEST(XmlNode, ByNameLookupIgnoresLetterCase) {
  auto document = Parse(kDeployFile);
  ASSERT_TRUE(document);
  XmlNode* deploy = Child(document.get(), "deploy");
  ASSERT_TRUE(deploy);
  EXPECT_EQ(deploy->getName(), "Deploy");
  XmlNode* platform = Child(deploy, "PLATFORM");
  ASSERT_TRUE(platform);
  EXPECT_EQ(platform->findAttribute("name"), "web");
  // One query gathers both spellings, Target and TARGET, in document order. The size is asserted
  // before the indexing, since targets[1] on a shorter vector would be undefined behaviour.
  const std::vector<XmlNode*> targets = platform->findChildren("target");
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0]->findAttribute("Name"), "site");
  EXPECT_EQ(targets[0]->findAttribute("deploy"), "all");
  EXPECT_EQ(targets[1]->findAttribute("Deploy"), "build-result");
  // The whole name has to match, so Targets finds nothing although Target is its beginning.
  EXPECT_TRUE(platform->findChildren("Targets").empty());
  EXPECT_EQ(targets[0]->findAttribute("include"), std::nullopt);
}

// The strict counterpart of findAttribute: this Target writes DEPLOY, so getAttribute gives
// nullopt for deploy, where findAttribute gives its value in the test above.
TEST(XmlNode, GetAttributeTakesTheExactName) {
  auto document = Parse(kDeployFile);
  const XmlNode* target = Descend(document.get(), {"Deploy", "Platform", "Target"});
  ASSERT_TRUE(target);
  EXPECT_EQ(target->getAttribute("ignore-assets"), "yes");
  EXPECT_EQ(target->getAttribute("IGNORE-ASSETS"), std::nullopt);
  EXPECT_EQ(target->getAttribute("deploy"), std::nullopt);
  EXPECT_EQ(target->getAttribute("DEPLOY"), "all");
}

TEST(XmlNode, ChildsAreElementsOnly) {
  auto document = Parse(kDeployFile);
  const XmlNode* platform = Descend(document.get(), {"Deploy", "Platform"});
  const std::vector<XmlNode*> childs = platform->getChilds();
  // The text, the instruction and the CDATA section around the two elements give no entries, so
  // indexes 0 and 1 are the elements themselves.
  ASSERT_EQ(childs.size(), 2u);
  EXPECT_EQ(childs[0]->getName(), "Target");
  EXPECT_EQ(childs[1]->getName(), "TARGET");
  EXPECT_TRUE(childs[0]->getChilds().empty());
  // The document node holds the document element only.
  ASSERT_EQ(document->getChilds().size(), 1u);
  EXPECT_EQ(document->getChilds()[0]->getName(), "Deploy");
}

TEST(XmlNode, ParentsAndPaths) {
  auto document =
      Parse("<configuration><appSettings><add key=\"a\"/></appSettings></configuration>");
  const XmlNode* add = Descend(document.get(), {"configuration", "appSettings", "add"});
  ASSERT_TRUE(add);
  // The document node ends the upward walk: its parent is null, while the document element's
  // parent is the document node. The loop in PathOf depends on this.
  EXPECT_EQ(document->getParent(), nullptr);
  EXPECT_EQ(document->getLocalName(), "");
  EXPECT_EQ(Child(document.get(), "configuration")->getParent(), document.get());
  EXPECT_EQ(add->getParent(), Descend(document.get(), {"configuration", "appSettings"}));
  EXPECT_EQ(PathOf(add), "/configuration/appSettings/add");
}

TEST(XmlNode, NamesWithPrefixes) {
  auto document = Parse(
      R"(<x:root xmlns:x="urn:x" xmlns="urn:d"><x:item x:Transform="Replace" key="k"/><plain/></x:root>)");
  const XmlNode* root = Child(document.get(), "x:root");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->getLocalName(), "root");
  EXPECT_EQ(root->getName(), "x:root");
  const XmlNode* item = root->getChilds()[0];
  EXPECT_EQ(item->getLocalName(), "item");
  EXPECT_EQ(root->getChilds()[1]->getLocalName(), "plain");

  const std::vector<XmlAttributeRecord> records = item->getAttributes();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Name, "x:Transform");
  EXPECT_EQ(records[0].Value, "Replace");
  // NameSpace holds the prefix as written, x, and not the urn:x it is bound to. A name without a
  // colon gives nullopt, even though the root declares a default namespace.
  EXPECT_EQ(records[0].NameSpace, "x");
  EXPECT_EQ(records[1].Name, "key");
  EXPECT_EQ(records[1].NameSpace, std::nullopt);
  // Declarations are listed like other attributes: xmlns:x has the prefix xmlns, whereas a bare
  // xmlns has none.
  EXPECT_EQ(root->getAttributes()[0].NameSpace, "xmlns");
  EXPECT_EQ(root->getAttributes()[1].NameSpace, std::nullopt);
}

TEST(XmlNode, AttributesInOrderWithDecodedValues) {
  auto document =
      Parse("<a z='1' b=\"x&#xA;y\" c=\"x\r\n\ty\" d=\"&amp;&lt;&gt;&quot;&apos;&#169;\" e=\"\"/>");
  const XmlNode* a = Child(document.get(), "a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->getAttributeNames(), (std::vector<std::string>{"z", "b", "c", "d", "e"}));
  const std::vector<XmlAttributeRecord> records = a->getAttributes();
  ASSERT_EQ(records.size(), 5u);
  // A line feed written as a character reference survives, unlike a literal one. In the next value
  // CR LF counts as one break, so CR, LF and tab become two spaces, not three.
  EXPECT_EQ(records[1].Value, "x\ny");
  EXPECT_EQ(records[2].Value, "x  y");  // line breaks and tabs in a value read as spaces
  EXPECT_EQ(records[3].Value, "&<>\"'\xC2\xA9");
  EXPECT_EQ(records[4].Value, "");
  // An empty value is an empty string, while nullopt means that the attribute is absent. Callers
  // have to keep the two apart.
  EXPECT_EQ(a->getAttribute("e"), "");
  EXPECT_EQ(a->getAttribute("f"), std::nullopt);
}

TEST(XmlNode, AddAttributeSetsOrAdds) {
  auto document = Parse("<a key=\"k\"/>");
  XmlNode* a = Child(document.get(), "a");
  // Setting an existing name replaces the value in place: key stays first in the list below and is
  // not added a second time.
  a->addAttribute("key", "K2", std::nullopt);
  a->addAttribute("value", "v", std::nullopt);
  // The prefix is joined to a bare name, giving xdt:Transform. A name that already carries it, as
  // in the next call, is not given a second one.
  a->addAttribute("Transform", "Insert", std::string("xdt"));
  a->addAttribute("xdt:Locator", "Match(key)", std::string("xdt"));
  EXPECT_EQ(a->getAttribute("key"), "K2");
  EXPECT_EQ(a->findAttribute("VALUE"), "v");
  EXPECT_EQ(a->getAttributeNames(),
            (std::vector<std::string>{"key", "value", "xdt:Transform", "xdt:Locator"}));
  EXPECT_EQ(a->getAttributes()[2].NameSpace, "xdt");
  // A document node carries no attributes.
  document->addAttribute("x", "1", std::nullopt);
  EXPECT_TRUE(document->getAttributeNames().empty());
}

// A node class defined outside the library: className gives the name it is registered under, and
// Make is the factory that the parser calls for its nodes.
class ConfigLikeNode : public XmlValTypeNode {
 public:
  std::string className() const override { return "ConfigLikeNode"; }
  static std::unique_ptr<XmlNode> Make() { return std::make_unique<ConfigLikeNode>(); }
  int rating = 0;
};

TEST(XmlNodeClasses, BuiltInClassesAreRegistered) {
  EXPECT_EQ(XmlNode().className(), "XmlNode");
  EXPECT_EQ(XmlValTypeNode().className(), "XmlValTypeNode");
  for (const char* name : {"XmlNode", "XmlValTypeNode"}) {
    // The lookup is by exact name, unlike the one for elements, and gives null for an unknown
    // class. The factory is therefore asserted before it is called.
    const XmlNodeFactory factory = FindXmlNodeClass(name);
    ASSERT_TRUE(factory) << name;
    EXPECT_EQ(factory()->className(), name);
  }
  EXPECT_EQ(FindXmlNodeClass("xmlnode"), nullptr);
  EXPECT_EQ(FindXmlNodeClass("NoSuchNode"), nullptr);
}

TEST(XmlNodeClasses, ParserMakesEveryNodeOfTheGivenClass) {
  // Parsing below takes the factory directly. The registration serves the copy further down, which
  // finds the class by its name.
  RegisterXmlNodeClass("ConfigLikeNode", &ConfigLikeNode::Make);
  ASSERT_EQ(FindXmlNodeClass("ConfigLikeNode"), &ConfigLikeNode::Make);

  auto document = Parse("<r><a><b/></a><c/></r>", &ConfigLikeNode::Make);
  ASSERT_TRUE(document);
  // The walk starts at the document node, so that node's class is checked along with the
  // elements'.
  std::vector<XmlNode*> pending{document.get()};
  int count = 0;
  while (!pending.empty()) {
    XmlNode* node = pending.back();
    pending.pop_back();
    EXPECT_NE(dynamic_cast<ConfigLikeNode*>(node), nullptr) << node->getName();
    for (XmlNode* child : node->getChilds()) pending.push_back(child);
    ++count;
  }
  // The document node and the elements r, a, b and c. The count shows that the walk reached the
  // whole tree and did not pass by visiting too little.
  EXPECT_EQ(count, 5);

  // A copy made through the class name is of the same class.
  XmlNode* a = Descend(document.get(), {"r", "a"});
  std::unique_ptr<XmlNode> copy = xml_test::CloneElement(*a);
  ASSERT_TRUE(copy);
  EXPECT_NE(dynamic_cast<ConfigLikeNode*>(copy.get()), nullptr);
  // The nodes below the copied element must be of the class too, not just the top one. The copy
  // stands alone, so it has no parent.
  EXPECT_NE(dynamic_cast<ConfigLikeNode*>(copy->getChilds().front()), nullptr);
  EXPECT_EQ(copy->getParent(), nullptr);
  // The parser reports a class that makes no node.
  EXPECT_FALSE(XmlSimpleParser("<r/>", [] { return std::unique_ptr<XmlNode>(); }));
}

}  // namespace
}  // namespace platform
