// What is written after changes: only the changed values, the added
// attributes and the added elements differ from the text read.

#include <gtest/gtest.h>

#include "platform/xml/xml_node.h"
#include "platform/xml/xml_test_support.h"

namespace platform {
namespace {

using xml_test::Child;
using xml_test::ChildWith;
using xml_test::CloneElement;
using xml_test::Descend;
using xml_test::Parse;
using xml_test::ReadTestData;
using xml_test::ReplaceOnce;

// Gives each test its own parse of web.config, so that changes do not carry over. With the text
// read kept beside the tree, a test can state its expectation as that text with single places
// replaced, and a stray change anywhere else fails it too.
class XmlWriting : public testing::Test {
 protected:
  void SetUp() override {
    _Text = ReadTestData("web.config");
    _Document = Parse(_Text);
    // A fatal failure here keeps the test body from running on a null document.
    ASSERT_TRUE(_Document);
  }
  // Gives nullptr when a step of the path is missing. The tests use the result unchecked, so the
  // fixture has to keep the elements they name.
  XmlNode* node(const std::vector<std::string_view>& path) const {
    return Descend(_Document.get(), path);
  }
  // Only the `add` elements directly under appSettings are searched, and the key has to match in
  // letter case too.
  XmlNode* setting(std::string_view key) const {
    return ChildWith(node({"configuration", "appSettings"}), "add", "key", key);
  }

  std::string _Text;
  std::shared_ptr<XmlNode> _Document;
};

TEST_F(XmlWriting, ChangedValueRewritesOnlyThatValue) {
  setting("Mode")->addAttribute("value", "Live", std::nullopt);
  // ReplaceOnce returns an empty string unless the old text occurs exactly once, so a second
  // value="Test" in the fixture would fail this test.
  EXPECT_EQ(_Document->toXml(), ReplaceOnce(_Text, R"(value="Test")", R"(value="Live")"));
}

TEST_F(XmlWriting, ChangedValueKeepsItsQuotesAndIsEscapedForThem) {
  // The Banner value stands in single quotes: the apostrophe has to be escaped, while the double
  // quotes can stay as they are.
  setting("Banner")->addAttribute("value", "It's \"new\" & <bold>", std::nullopt);
  // Tab, CR and LF have to be written as character references, since a parser turns the bare
  // characters into spaces when it reads an attribute.
  setting("Greeting")->addAttribute("value", "tab\there\r\nnext", std::nullopt);
  std::string expected = ReplaceOnce(_Text, R"(value='Say "hello" &amp; welcome')",
                                     R"(value='It&apos;s "new" &amp; &lt;bold>')");
  expected = ReplaceOnce(expected, R"(value="Line one&#xA;Line two &quot;quoted&quot; &lt;b&gt;")",
                         R"(value="tab&#x9;here&#xD;&#xA;next")");
  EXPECT_EQ(_Document->toXml(), expected);
  // Read back, the values are what was set.
  auto reread = Parse(_Document->toXml());
  ASSERT_TRUE(reread);
  auto* appSettings = Descend(reread.get(), {"configuration", "appSettings"});
  EXPECT_EQ(ChildWith(appSettings, "add", "key", "Banner")->getAttribute("value"),
            "It's \"new\" & <bold>");
  EXPECT_EQ(ChildWith(appSettings, "add", "key", "Greeting")->getAttribute("value"),
            "tab\there\r\nnext");
}

TEST_F(XmlWriting, SettingTheSameValueKeepsTheSourceText) {
  // The source writes this value with character references.
  XmlNode* greeting = setting("Greeting");
  // getAttribute gives the decoded value, with a real line feed in it. Were it escaped anew, the
  // text would differ from the source, for one because the writer leaves > unescaped where the
  // source has a reference.
  greeting->addAttribute("value", *greeting->getAttribute("value"), std::nullopt);
  greeting->addAttribute("key", "Greeting", std::nullopt);
  EXPECT_EQ(_Document->toXml(), _Text);
}

TEST_F(XmlWriting, SecondAddAttributeOfANameReplacesTheFirst) {
  XmlNode* mode = setting("Mode");
  mode->addAttribute("value", "One", std::nullopt);
  mode->addAttribute("value", "Two", std::nullopt);
  // `extra` is not in the source, so this pair covers replacing an attribute that was itself
  // added, while the pair above covers one that was read.
  mode->addAttribute("extra", "a", std::nullopt);
  mode->addAttribute("extra", "b", std::nullopt);
  EXPECT_EQ(mode->getAttribute("value"), "Two");
  // A replaced attribute keeps its place, and a name set twice is listed once.
  EXPECT_EQ(mode->getAttributeNames(), (std::vector<std::string>{"key", "value", "extra"}));
  EXPECT_EQ(mode->toString(), R"(<add key="Mode" value="Two" extra="b" />)");
}

TEST_F(XmlWriting, AddedAttributeFollowsTheLastAttribute) {
  // This tag has no blank before its close and none is added; the spaces around the equals sign of
  // `value` are not taken over for `port`.
  setting("MailHost")->addAttribute("port", "25", std::nullopt);
  // The new attribute takes the single quotes of the one before it, so the double quote in its
  // value needs no escape.
  setting("Banner")->addAttribute("style", "a\"b", std::nullopt);
  // With no attribute to follow, the new one comes after the element name in double quotes, and
  // the blank before the close stays.
  node({"configuration", "connectionStrings"})->addAttribute("enabled", "true", std::nullopt);
  std::string expected =
      ReplaceOnce(_Text, R"(value = "localhost"/>)", R"(value = "localhost" port="25"/>)");
  expected = ReplaceOnce(expected, R"(welcome'/>)", R"(welcome' style='a"b'/>)");
  expected =
      ReplaceOnce(expected, "<connectionStrings />", R"(<connectionStrings enabled="true" />)");
  EXPECT_EQ(_Document->toXml(), expected);
}

TEST_F(XmlWriting, AddedAttributeGetsALineOfItsOwnLikeTheOthers) {
  setting("Greeting")->addAttribute("lang", "en", std::nullopt);
  // The third argument is the prefix: the attribute is written as xdt:Transform.
  setting("Greeting")->addAttribute("Transform", "Replace", std::string("xdt"));
  // Both attributes repeat the line break and indentation of the earlier ones, and the close of
  // the tag stays on its own line.
  EXPECT_EQ(_Document->toXml(),
            ReplaceOnce(
                _Text, "&lt;b&gt;\"\r\n      />",
                "&lt;b&gt;\"\r\n      lang=\"en\"\r\n      xdt:Transform=\"Replace\"\r\n      />"));
}

TEST_F(XmlWriting, AddedChildFollowsTheLastSiblingOnItsOwnLine) {
  // The comment belongs to the parsed document, not to its element, so it is left behind and must
  // not show up in the result.
  auto source = Parse(R"(<add key="New" value="1" /><!-- not part of it -->)");
  // The line feed inside this tag shows that breaks within an added element are converted as well:
  // it comes out as CR LF.
  auto second = Parse("<add key=\"Newer\"\n/>");
  XmlNode* appSettings = node({"configuration", "appSettings"});
  XmlNode* added = appSettings->addChild(source->releaseDocumentElement());
  ASSERT_TRUE(added);
  EXPECT_EQ(added->getParent(), appSettings);
  appSettings->addChild(second->releaseDocumentElement());
  // The second child is set off from the first just as the first is from the last sibling read.
  EXPECT_EQ(_Document->toXml(),
            ReplaceOnce(_Text, "value = \"localhost\"/>\r\n",
                        "value = \"localhost\"/>\r\n    <add key=\"New\" value=\"1\" />"
                        "\r\n    <add key=\"Newer\"\r\n/>\r\n"));
  EXPECT_EQ(appSettings->getChilds().back()->getAttribute("key"), "Newer");
}

TEST_F(XmlWriting, SelfClosingParentIsOpenedUp) {
  node({"configuration", "connectionStrings"})
      ->addChild(Parse(R"(<add name="db" connectionString="x"/>)")->releaseDocumentElement());
  // The child goes one step deeper than its parent, from two spaces to four, and the new end tag
  // returns to the two spaces of the start tag.
  EXPECT_EQ(_Document->toXml(),
            ReplaceOnce(_Text, "<connectionStrings />",
                        "<connectionStrings>\r\n    <add name=\"db\" connectionString=\"x\"/>"
                        "\r\n  </connectionStrings>"));
}

TEST_F(XmlWriting, EmptyParentGetsTheChildOneLevelDeeper) {
  // This parent has an end tag but no content to copy a layout from. Its own indentation is six
  // spaces, so the children get eight, and the end tag moves to a line of its own once, after the
  // second child.
  XmlNode* namespaces = node({"configuration", "system.web", "pages", "namespaces"});
  namespaces->addChild(Parse(R"(<add namespace="Shop"/>)")->releaseDocumentElement());
  namespaces->addChild(Parse(R"(<add namespace="Shop.Web"/>)")->releaseDocumentElement());
  EXPECT_EQ(_Document->toXml(),
            ReplaceOnce(_Text, "<namespaces></namespaces>",
                        "<namespaces>\r\n        <add namespace=\"Shop\"/>"
                        "\r\n        <add namespace=\"Shop.Web\"/>\r\n      </namespaces>"));
}

TEST_F(XmlWriting, ClonedSubtreeKeepsItsTextInTheDocumentsLineEnds) {
  // A transform document with LF line ends, mirroring the configuration.
  auto transform = Parse(
      "<configuration>\n  <system.web>\n    <httpRuntime maxRequestLength=\"4096\">\n"
      "      <limits max='3'/>\n      <!-- why -->\n    </httpRuntime>\n  </system.web>\n"
      "</configuration>\n");
  ASSERT_TRUE(transform);
  const XmlNode* httpRuntime =
      Descend(transform.get(), {"configuration", "system.web", "httpRuntime"});
  // The clone is parsed from the text of the element and so has a source of its own, with LF line
  // ends, apart from the transform document.
  std::unique_ptr<XmlNode> clone = CloneElement(*httpRuntime);
  ASSERT_TRUE(clone);
  node({"configuration", "system.web"})->addChild(std::move(clone));
  // Only the line break and indentation before the start tag are supplied by the new parent. The
  // inner lines keep the spaces they had, which fit here because both documents indent alike.
  EXPECT_EQ(_Document->toXml(),
            ReplaceOnce(_Text, "    </pages>\r\n",
                        "    </pages>\r\n    <httpRuntime maxRequestLength=\"4096\">\r\n"
                        "      <limits max='3'/>\r\n      <!-- why -->\r\n"
                        "    </httpRuntime>\r\n"));
  // The transform document is not changed by the copy.
  EXPECT_EQ(Child(httpRuntime, "limits")->getParent(), httpRuntime);
}

TEST_F(XmlWriting, ChangesInsideAnAddedSubtreeAreWrittenToo) {
  auto other = Parse("<customErrors mode=\"Off\">\n  <error statusCode=\"500\"/>\n</customErrors>");
  XmlNode* pages = node({"configuration", "system.web", "pages"});
  XmlNode* added = pages->addChild(other->releaseDocumentElement());
  // The changes are made after the element has joined the document, so they have to be found by
  // both the toString of the element and the toXml of the whole.
  added->addAttribute("mode", "On", std::nullopt);
  Child(added, "error")->addAttribute("redirect", "~/e.html", std::nullopt);
  // Lines up with its sibling in the added text, at two spaces, not with the deeper indentation of
  // the surrounding document.
  added->addChild(Parse(R"(<error statusCode="404"/>)")->releaseDocumentElement());
  // Written on its own, the element keeps the LF line ends of the text it came from; only writing
  // the whole document turns them into CR LF.
  EXPECT_EQ(added->toString(),
            "<customErrors mode=\"On\">\n  <error statusCode=\"500\" redirect=\"~/e.html\"/>\n"
            "  <error statusCode=\"404\"/>\n</customErrors>");
  // The copy is not re-indented; its line breaks become the document's.
  EXPECT_EQ(_Document->toXml(),
            ReplaceOnce(_Text, "<namespaces></namespaces>\r\n",
                        "<namespaces></namespaces>\r\n      <customErrors mode=\"On\">\r\n"
                        "  <error statusCode=\"500\" redirect=\"~/e.html\"/>\r\n"
                        "  <error statusCode=\"404\"/>\r\n</customErrors>\r\n"));
}

TEST_F(XmlWriting, ChangedElementTextParsesToTheChangedCopy) {
  XmlNode* appSettings = node({"configuration", "appSettings"});
  setting("Mode")->addAttribute("value", "Live", std::nullopt);
  appSettings->addChild(Parse(R"(<add key="New"/>)")->releaseDocumentElement());
  auto copy = Parse(appSettings->toString());
  ASSERT_TRUE(copy);
  const XmlNode* copied = Child(copy.get(), "appSettings");
  // Four elements from the fixture and the added one.
  ASSERT_EQ(copied->getChilds().size(), 5u);
  EXPECT_EQ(ChildWith(copied, "add", "key", "Mode")->getAttribute("value"), "Live");
  EXPECT_EQ(copied->getChilds().back()->getAttribute("key"), "New");
}

// Each row adds an empty element `n` to the parent found by its path and compares the whole text.
// In the second row the blank after `b` stays and the blank before `b` is repeated, which makes
// two blanks before `n`.
TEST(XmlWritingLayout, ParentsOfEveryShape) {
  struct Case {
    const char* document;
    std::vector<std::string_view> parent;
    const char* expected;
  };
  const Case cases[] = {
      // Children on one line stay on one line.
      {"<a><b/><c/></a>", {"a"}, "<a><b/><c/><n/></a>"},
      {"<a> <b/> </a>", {"a"}, "<a> <b/>  <n/></a>"},
      // The end tag shared a line with the content: it moves to its own line.
      {"<r>\n  <a>text</a>\n</r>", {"r", "a"}, "<r>\n  <a>text\n    <n/>\n  </a>\n</r>"},
      // Blank lines before the last sibling are not repeated; trailing blanks stay.
      {"<r>\n\n\t<b/>  \n</r>", {"r"}, "<r>\n\n\t<b/>  \n\t<n/>\n</r>"},
      // After a trailing comment, before the end tag's line.
      {"<r>\n  <b/>\n  <!-- c -->\n</r>", {"r"}, "<r>\n  <b/>\n  <!-- c -->\n  <n/>\n</r>"},
      // No line layout to follow.
      {"<r><a/></r>", {"r", "a"}, "<r><a><n/></a></r>"},
      {"<a />", {"a"}, "<a><n/></a>"},
      // A self-closing tag whose close stands on a line of its own.
      {"<r>\n  <a\n    x=\"1\"\n    />\n</r>",
       {"r", "a"},
       "<r>\n  <a\n    x=\"1\"\n    >\n    <n/>\n  </a>\n</r>"},
      // One step deeper: the step between the parent and its own parent...
      {"<r>\n\t<a/>\n</r>", {"r", "a"}, "<r>\n\t<a>\n\t\t<n/>\n\t</a>\n</r>"},
      // ...or the document's first indentation, else two spaces.
      {"<r/>\n<!--\n   <x/> -->", {"r"}, "<r>\n   <n/>\n</r>\n<!--\n   <x/> -->"},
      {"<r/>\n", {"r"}, "<r>\n  <n/>\n</r>\n"},
  };
  for (const Case& c : cases) {
    auto document = Parse(c.document);
    // Ends the test at a row that does not parse, as the lines below need the document; a wrong
    // result further down only fails its own row. The streamed text tells which row it was.
    ASSERT_TRUE(document) << c.document;
    XmlNode* parent = Descend(document.get(), c.parent);
    ASSERT_TRUE(parent) << c.document;
    // Parsed anew for each row, because addChild takes ownership of the element.
    parent->addChild(Parse("<n/>")->releaseDocumentElement());
    EXPECT_EQ(document->toXml(), c.expected) << c.document;
  }
}

TEST(XmlWritingDocument, AddChildTakesTheElementOfADocumentNode) {
  auto document = Parse("<r>\n  <a/>\n</r>");
  auto holder = std::make_unique<XmlNode>();
  // The holder is a document node that was never parsed. It has no source text, so it writes
  // nothing but its element.
  XmlNode* inHolder = holder->addChild(Parse("<b k=\"v\"/>")->releaseDocumentElement());
  ASSERT_TRUE(inHolder);
  EXPECT_EQ(holder->toString(), "<b k=\"v\"/>");
  // The element moves out of the holder, not a copy of it: the pointer returned is the one the
  // holder gave.
  XmlNode* added = Child(document.get(), "r")->addChild(std::move(holder));
  EXPECT_EQ(added, inHolder);
  EXPECT_EQ(added->getParent(), Child(document.get(), "r"));
  EXPECT_EQ(document->toXml(), "<r>\n  <a/>\n  <b k=\"v\"/>\n</r>");
  // A document node without an element has nothing to add, and neither has a null pointer; both
  // give nullptr.
  EXPECT_EQ(Child(document.get(), "r")->addChild(std::make_unique<XmlNode>()), nullptr);
  EXPECT_EQ(Child(document.get(), "r")->addChild(nullptr), nullptr);
}

TEST(XmlWritingDocument, ReleasedElementLeavesTheRestOfTheDocument) {
  auto document = Parse("<?xml version=\"1.0\"?>\n<!-- c -->\n<r a=\"1\"><x/></r>\n<!-- end -->\n");
  std::unique_ptr<XmlNode> element = document->releaseDocumentElement();
  ASSERT_TRUE(element);
  EXPECT_EQ(element->getParent(), nullptr);
  EXPECT_TRUE(document->getChilds().empty());
  // Only the span of the element is cut out. The line breaks before and after it both stay, which
  // leaves an empty line between the comments.
  EXPECT_EQ(document->toXml(), "<?xml version=\"1.0\"?>\n<!-- c -->\n\n<!-- end -->\n");
  EXPECT_EQ(element->toXml(), "<r a=\"1\"><x/></r>");
  EXPECT_EQ(document->releaseDocumentElement(), nullptr);
  // Asked of an element instead of a document node, the call gives nullptr, although `x` is still
  // in the tree.
  EXPECT_EQ(Child(element.get(), "x")->releaseDocumentElement(), nullptr);
}

TEST(XmlWritingDocument, AddChildRefusesANodeThatHoldsTheParent) {
  // A tree cannot be made a part of itself; the refused tree is dropped.
  std::unique_ptr<XmlNode> a = Parse("<a><b/></a>")->releaseDocumentElement();
  // Taken before `a` is moved away. The refused tree is destroyed with `b` in it, so `b` must not
  // be used after the call.
  XmlNode* b = a->getChilds().front();
  EXPECT_EQ(b->addChild(std::move(a)), nullptr);

  // The same refusal one level up: the holder owns the element that it would be added to.
  auto holder = std::make_unique<XmlNode>();
  XmlNode* element = holder->addChild(Parse("<c/>")->releaseDocumentElement());
  EXPECT_EQ(element->addChild(std::move(holder)), nullptr);
}

TEST(XmlWritingEncoding, ChangedUtf16DocumentStaysUtf16) {
  const std::string text = ReadTestData("utf16le.config");
  auto document = Parse(text);
  ASSERT_TRUE(document);
  Descend(document.get(), {"configuration", "appSettings", "add"})
      ->addAttribute("value", "Neu", std::nullopt);
  // The old value's UTF-16 LE bytes, written here independently of the reader.
  const std::string oldValue(
      "P\0r\0e\0i\0s\0 \0"
      "5\0 \0\xAC\x20 \0\x14\x20 \0\x34\xD8\x1E\xDD",
      28);
  // The length is passed because the text holds NUL bytes, at the first of which a plain literal
  // would end: three units of two bytes make 6.
  const std::string newValue("N\0e\0u\0", 6);
  EXPECT_EQ(document->toXml(), ReplaceOnce(text, oldValue, newValue));
}

}  // namespace
}  // namespace platform
