// Comments, processing instructions and CDATA sections end at the first
// closing delimiter after their whole opening one, however short they are.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/xml/xml_markup.h"
#include "platform/xml/xml_node.h"
#include "platform/xml/xml_test_support.h"

namespace platform {
namespace {

using xml_test::Parse;

/// The names of the elements below `node`, depth first, in document order.
std::string ElementNames(const XmlNode& node) {
  std::string names;
  std::vector<const XmlNode*> pending{&node};
  while (!pending.empty()) {
    const XmlNode* current = pending.back();
    pending.pop_back();
    // The document node has an empty name and is left out, so a document and its document element
    // give the same list.
    if (!current->getName().empty()) names += (names.empty() ? "" : ",") + current->getName();
    const std::vector<XmlNode*> children = current->getChilds();
    // Pushed in reverse so that the first child is popped first: "<a><b/><c/></a>" gives "a,b,c".
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      pending.push_back(*child);
    }
  }
  return names;
}

// One text and the elements that must be found in it. Names that stand only inside a comment,
// CDATA section or processing instruction must not show up in the list.
struct MarkupCase {
  const char* what;
  const char* text;
  const char* elements;  ///< ElementNames of the document
};

class XmlMarkupBoundaries : public testing::TestWithParam<MarkupCase> {};

// Takes each text through three stages: reading and writing it unchanged, parsing every element's
// own text again, and adding a child to the document element. An end found too early or too late
// shows up as a wrong name list, a failed parse or a misplaced child.
TEST_P(XmlMarkupBoundaries, ReadWrittenBackAndExtendedInTheRightPlace) {
  const std::string text = GetParam().text;
  auto document = Parse(text);
  // Parses a second time, only on failure, to get the error text for the message.
  ASSERT_TRUE(document) << XmlSimpleParser(text).error;
  EXPECT_EQ(ElementNames(*document), GetParam().elements);
  EXPECT_EQ(document->toXml(), text);

  // Each element's own text holds all of it: parsed again, the same elements.
  XmlNode* root = document->getChilds().front();
  std::vector<XmlNode*> pending{root};
  while (!pending.empty()) {
    XmlNode* element = pending.back();
    pending.pop_back();
    // A span that ended inside a comment would cut the element's text short, and this parse or the
    // comparison of names would then fail.
    auto copy = Parse(element->toString());
    ASSERT_TRUE(copy) << element->getName() << ": " << element->toString();
    EXPECT_EQ(ElementNames(*copy), ElementNames(*element));
    for (XmlNode* child : element->getChilds()) pending.push_back(child);
  }

  // A child added to the document element goes after all of its content,
  // never into a comment, and the document element is there once.
  ASSERT_TRUE(root->addChild(Parse("<added/>")->releaseDocumentElement()));
  auto extended = Parse(document->toXml());
  ASSERT_TRUE(extended) << document->toXml();
  // The new element is the last child of the document element, so a depth-first walk meets it
  // after all the others.
  EXPECT_EQ(ElementNames(*extended), std::string(GetParam().elements) + ",added")
      << document->toXml();
  ASSERT_EQ(extended->getChilds().size(), 1u);
  EXPECT_EQ(extended->getChilds().front()->getChilds().back()->getName(), "added");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, XmlMarkupBoundaries,
    testing::Values(
        MarkupCase{"comment whose text is a gt", "<a><b/><!--></a><c/>--></a>", "a,b"},
        MarkupCase{"comment whose text starts with a dash", "<a><b/><!---></a><c/>--></a>", "a,b"},
        MarkupCase{"comment whose text is a start tag", "<a><b/><!--><c>--></a>", "a,b"},
        MarkupCase{"comment whose text is an end tag", "<a><!--></a>--></a>", "a"},
        MarkupCase{"short comments around the document", "<!-->--><a><!--->--></a><!---->", "a"},
        MarkupCase{"empty comment", "<a><b/><!----></a>", "a,b"},
        MarkupCase{"comment with single dashes", "<a><b/><!-- - -> -></a> --></a>", "a,b"},
        MarkupCase{"processing instruction without data", "<a><b/><?x?></a>", "a,b"},
        MarkupCase{"processing instruction holding markup", "<a><b/><?x </a><c>?></a>", "a,b"},
        MarkupCase{"question mark after a processing instruction",
                   "<a><b/><?x ?"
                   "?>?</a>",
                   "a,b"},
        MarkupCase{"empty CDATA section", "<a><b/><![CDATA[]]></a>", "a,b"},
        MarkupCase{"CDATA section of brackets", "<a><b/><![CDATA[]]]]><![CDATA[]]></a>", "a,b"},
        MarkupCase{"CDATA section holding markup", "<a><b/><![CDATA[</a><!--]]></a>", "a,b"},
        MarkupCase{"CDATA section ending in ]]]>", "<a><b/><![CDATA[x]]]></a>", "a,b"}),
    [](const testing::TestParamInfo<MarkupCase>& info) {
      std::string name;
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique, so two descriptions may not differ in punctuation alone. "CDATA section ending in
      // ]]]>" becomes "CDATA_section_ending_in_____".
      for (const char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST(XmlMarkup, EndOfMarkupLooksForTheCloserAfterTheOpener) {
  using xml_detail::EndOfMarkup;
  constexpr std::size_t npos = std::string_view::npos;
  // The search starts at 4, after the whole opener, where only ">" is left. The dashes of the
  // opener cannot serve the closer as well.
  EXPECT_EQ(EndOfMarkup("<!-->", 0), npos);
  EXPECT_EQ(EndOfMarkup("<!--->", 0), npos);
  EXPECT_EQ(EndOfMarkup("<!---->", 0), 7u);
  // The opener covers 1 to 4, the closer is found at 6, and its three characters end at 9. The
  // result is an offset into the whole text, not a length from the start of the markup.
  EXPECT_EQ(EndOfMarkup("x<!-->-->y", 1), 9u);
  EXPECT_EQ(EndOfMarkup("<?x?>", 0), 5u);
  // The one question mark belongs to the opener, so no "?>" remains from offset 2 on.
  EXPECT_EQ(EndOfMarkup("<?>", 0), npos);
  EXPECT_EQ(EndOfMarkup("<![CDATA[]]>", 0), 12u);
  EXPECT_EQ(EndOfMarkup("<![CDATA[]]", 0), npos);
  // An ordinary tag matches no opener and gives the same npos as unclosed markup, so a caller
  // cannot tell the two apart by the result.
  EXPECT_EQ(EndOfMarkup("<a>", 0), npos);
}

}  // namespace
}  // namespace platform
