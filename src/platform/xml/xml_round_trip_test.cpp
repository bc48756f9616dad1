// Documents parsed and written back unchanged are byte for byte the original.

#include <gtest/gtest.h>

#include <cctype>

#include "platform/xml/xml_node.h"
#include "platform/xml/xml_test_support.h"

namespace platform {
namespace {

using xml_test::Child;
using xml_test::Descend;
using xml_test::Parse;
using xml_test::ReadTestData;

TEST(XmlRoundTrip, WebConfigIsWrittenBackByteForByte) {
  const std::string text = ReadTestData("web.config");
  // Guards the fixture: had its line ends been converted to LF, the comparisons would still pass
  // but would no longer show that CR LF survives.
  ASSERT_NE(text.find("\r\n"), std::string::npos) << "fixture must have CRLF line ends";
  auto document = Parse(text);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->toXml(), text);
  // The two texts agree because this fixture has no byte order mark; toXml would keep one and
  // toString leaves it out.
  EXPECT_EQ(document->toString(), text);
  // Any node gives the whole document.
  EXPECT_EQ(Descend(document.get(), {"configuration", "appSettings", "add"})->toXml(), text);
}

TEST(XmlRoundTrip, UnchangedElementIsItsOwnSourceText) {
  const std::string text = ReadTestData("web.config");
  auto document = Parse(text);
  ASSERT_TRUE(document);
  const std::size_t begin = text.find("<appSettings>");
  // find gives the start of the end tag, so its 14 characters are added to take in the closing
  // bracket.
  const std::size_t end = text.find("</appSettings>") + std::string_view("</appSettings>").size();
  EXPECT_EQ(Descend(document.get(), {"configuration", "appSettings"})->toString(),
            text.substr(begin, end - begin));
  // The blank before the slash is kept, which shows that the text is copied from the source and
  // not built anew from the name.
  EXPECT_EQ(Descend(document.get(), {"configuration", "connectionStrings"})->toString(),
            "<connectionStrings />");
}

TEST(XmlRoundTrip, ElementTextParsesToACopy) {
  auto document = Parse(ReadTestData("web.config"));
  ASSERT_TRUE(document);
  // Every element of the document against the copy parsed from its text.
  std::vector<XmlNode*> pending = document->getChilds();
  // Counts the elements compared, so that a walk that ends early fails the check after the loop.
  int compared = 0;
  while (!pending.empty()) {
    XmlNode* element = pending.back();
    pending.pop_back();
    auto copy = Parse(element->toString());
    ASSERT_TRUE(copy) << element->getName();
    // The copy is a document of its own, and the element is its single child. The assertion has to
    // come before front(), which is undefined on an empty vector.
    ASSERT_EQ(copy->getChilds().size(), 1u);
    const XmlNode* copied = copy->getChilds().front();
    EXPECT_EQ(copied->getName(), element->getName());
    EXPECT_EQ(copied->getAttributeNames(), element->getAttributeNames());
    for (const auto& name : element->getAttributeNames()) {
      EXPECT_EQ(copied->getAttribute(name), element->getAttribute(name)) << name;
    }
    // Comparing the number of children is enough at this point, since the children are pushed next
    // and get their own full comparison.
    EXPECT_EQ(copied->getChilds().size(), element->getChilds().size());
    for (XmlNode* child : element->getChilds()) pending.push_back(child);
    ++compared;
  }
  // The number of elements in web.config. It has to be changed together with the fixture.
  EXPECT_EQ(compared, 18);
}

// One construct to write back: `what` labels it and also becomes part of the test's name, and
// `text` is the whole document.
struct RoundTripCase {
  const char* what;
  const char* text;
};

class XmlRoundTripConstructs : public testing::TestWithParam<RoundTripCase> {};

TEST_P(XmlRoundTripConstructs, WrittenBackUnchanged) {
  const std::string text = GetParam().text;
  auto document = Parse(text);
  // Parse hands back just the document, so the text is parsed again to get the error. The streamed
  // part is evaluated only when the assertion fails.
  ASSERT_TRUE(document) << XmlSimpleParser(text).error;
  EXPECT_EQ(document->toXml(), text);
}

INSTANTIATE_TEST_SUITE_P(
    Constructs, XmlRoundTripConstructs,
    testing::Values(
        RoundTripCase{"doctype",
                      "<?xml version=\"1.0\"?>\n<!DOCTYPE note [\n"
                      "  <!ENTITY writer \"Someone\">\n"
                      "  <!ELEMENT note (#PCDATA)>\n]>\n<note>&writer; &#x41;</note>\n"},
        RoundTripCase{"lf line ends", "<a>\n  <b x=\"1\"/>\n  <c />\n</a>\n"},
        RoundTripCase{"cr line ends", "<a>\r  <b x=\"1\"/>\r</a>"},
        RoundTripCase{"tabs and spaces in tags", "<a\tx = '1'\n\ty=\"2\"   >\t<b   /></a   >"},
        RoundTripCase{"empty values", "<a x=\"\" y=''/>"},
        RoundTripCase{"processing instructions",
                      "<?xml version=\"1.0\" standalone=\"yes\"?><?style href=\"a.css\"?>"
                      "<a><?tool run?>x<?tool stop?></a><?after?>"},
        RoundTripCase{"comments everywhere",
                      "<!-- a -->\n<a><!-- <b/> --><b/><!----></a>\n<!-- end -->\n"},
        RoundTripCase{"cdata holding markup", "<a><![CDATA[</a><b>]]]]><![CDATA[>]]></a>"},
        RoundTripCase{"mixed content", "<p>One <b>two</b> &lt;three&gt; &#169;<i/>.</p>"},
        RoundTripCase{"quotes inside values", "<a x='say \"hi\"' y=\"it's\" z=\"&apos;&quot;\"/>"},
        RoundTripCase{"greater-than in values", "<a x=\"1 > 0\" y='/>'></a>"},
        RoundTripCase{"no line end at the end", "<?xml version=\"1.0\"?><a/>"},
        RoundTripCase{"blank lines and trailing blanks", "\n\n<a>  \n\n   <b/>   \n\n</a>  \n\n"},
        RoundTripCase{"prefixed names", "<x:a xmlns:x=\"urn:x\"><x:b x:c=\"1\"/></x:a>"},
        RoundTripCase{"non-ascii", "<a \xC3\xA9=\"\xE2\x82\xAC\">\xF0\x9D\x84\x9E</a>"}),
    [](const testing::TestParamInfo<RoundTripCase>& info) {
      // Test names may hold only letters, digits and underscores, so other characters are
      // replaced: "non-ascii" becomes non_ascii. Labels must stay distinct after that, as
      // duplicate names are rejected.
      std::string name;
      for (const char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST(XmlRoundTrip, Utf8WithByteOrderMark) {
  const std::string text = ReadTestData("utf8bom.config");
  // Without the mark in the fixture, the test would not cover what it is for, and substr(3) below
  // would cut into the document itself.
  ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  auto document = Parse(text);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->toXml(), text);
  // toString is the text itself, without byte order mark.
  EXPECT_EQ(document->toString(), text.substr(3));
  const XmlNode* add = Descend(document.get(), {"configuration", "appSettings", "add"});
  ASSERT_TRUE(add);
  // The literal is split before the e because a hex escape takes in all hex digits that follow:
  // \x9Fe would be read as a single escape.
  EXPECT_EQ(add->getAttribute("key"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
}

class XmlRoundTripUtf16 : public testing::TestWithParam<const char*> {};

// Both fixtures must give the same values and element texts, whatever their byte order, while
// toXml has to restore the bytes of the file.
TEST_P(XmlRoundTripUtf16, WrittenBackInItsOwnEncoding) {
  const std::string text = ReadTestData(GetParam());
  // Pins the fixture's size, so that a file altered by a line end or encoding conversion is caught
  // before its content is compared.
  ASSERT_EQ(text.size(), 320u);
  auto document = Parse(text);
  ASSERT_TRUE(document) << XmlSimpleParser(text).error;
  EXPECT_EQ(document->toXml(), text);
  // Values and element texts are UTF-8.
  const XmlNode* add = Descend(document.get(), {"configuration", "appSettings", "add"});
  ASSERT_TRUE(add);
  EXPECT_EQ(add->getAttribute("key"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  // The last character, F0 9D 84 9E, lies beyond the 16-bit range: it is a surrogate pair in the
  // file and has to become one four-byte UTF-8 sequence.
  EXPECT_EQ(add->getAttribute("value"), "Preis 5 \xE2\x82\xAC \xE2\x80\x94 \xF0\x9D\x84\x9E");
  EXPECT_EQ(add->toString(),
            "<add key=\"Gr\xC3\xBC\xC3\x9F"
            "e\" value=\"Preis 5 \xE2\x82\xAC \xE2\x80\x94 "
            "\xF0\x9D\x84\x9E\" />");
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, XmlRoundTripUtf16,
                         testing::Values("utf16le.config", "utf16be.config"));

TEST(XmlRoundTrip, Utf16WithoutByteOrderMarkStaysWithout) {
  // The length is given because the text holds NUL bytes: without it the string would end after
  // the first character. With no mark, the encoding has to be told from the bytes, and none may be
  // added on writing.
  const std::string text("<\0a\0/\0>\0", 8);
  auto document = Parse(text);
  ASSERT_TRUE(document) << XmlSimpleParser(text).error;
  EXPECT_EQ(Child(document.get(), "a")->getName(), "a");
  EXPECT_EQ(document->toXml(), text);
}

}  // namespace
}  // namespace platform
