// Parse errors, encodings that cannot be read, and very deep documents.

#include <gtest/gtest.h>

#include "platform/xml/xml_node.h"
#include "platform/xml/xml_test_support.h"

namespace platform {
namespace {

struct ErrorCase {
  std::string text;
  std::string error;
};

TEST(XmlParser, ErrorsTellWhatAndWhere) {
  const ErrorCase cases[] = {
      {"<a>\n  <b>\n  </c>\n</a>", "Start-end tags mismatch at line 3, column 5"},
      {"<a>\r\n  <b>\r\n  </c>\r\n</a>", "Start-end tags mismatch at line 3, column 5"},
      {"<a>\r  <b>\r  </c>\r</a>", "Start-end tags mismatch at line 3, column 5"},
      // Columns count characters, not bytes.
      {"<a>\xE2\x82\xAC\xE2\x82\xAC<b></a>", "Start-end tags mismatch at line 1, column 11"},
      {"", "No document element found at line 1, column 1"},
      {"<!-- only a comment -->\n", "No document element found at line 1, column 24"},
      {"<a x=1/>", "Error parsing element attribute at line 1, column 6"},
      {"<a>\n<!-- open", "Error parsing comment at line 2, column 5"},
      {"<a>", "Start-end tags mismatch at line 1, column 3"},
      {std::string("<a>x\0y</a>", 10), "Invalid character (NUL) at line 1, column 5"},
      // UTF-16 that cannot be read: a lone high surrogate, an odd length.
      {std::string("\xFF\xFE<\0a\0\x00\xD8/\0>\0", 12), "Invalid UTF-16 text at byte 6"},
      {std::string("\xFF\xFE<\0a\0/\0>\0\0", 11), "Invalid UTF-16 text at byte 10"},
      // pugixml takes these malformed declarations, and then gives the
      // attribute a value its text does not hold.
      {"<?xml /><d e='?>'/>", "Unexpected markup at line 1, column 3"},
      {"<?xml /><d y='&?>&'/>", "Unexpected markup at line 1, column 3"},
      {"<?xml version=\"1.0\" /><d y='?>'/>", "Unexpected markup at line 1, column 3"},
  };
  for (const ErrorCase& c : cases) {
    const XmlParseResult result = XmlSimpleParser(c.text);
    EXPECT_FALSE(result) << c.text;
    EXPECT_EQ(result.error, c.error) << c.text;
  }
}

TEST(XmlParser, ErrorInUtf16TextIsPlacedInCharacters) {
  // "<a>\n <b></a>" as UTF-16 LE with byte order mark.
  const std::string text("\xFF\xFE<\0a\0>\0\n\0 \0<\0b\0>\0<\0/\0a\0>\0", 26);
  EXPECT_EQ(XmlSimpleParser(text).error, "Start-end tags mismatch at line 2, column 7");
}

TEST(XmlParser, HundredThousandLevelsDeep) {
  constexpr int kDepth = 100000;
  std::string text;
  text.reserve(kDepth * 8);
  for (int i = 0; i < kDepth; ++i) text += "<e>";
  for (int i = 0; i < kDepth; ++i) text += "</e>";
  {
    auto document = xml_test::Parse(text);
    ASSERT_TRUE(document) << XmlSimpleParser(text).error;
    XmlNode* deepest = document.get();
    int depth = 0;
    while (!deepest->getChilds().empty()) {
      deepest = deepest->findChildren("E").front();
      ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(deepest->getLocalName(), "e");
    EXPECT_EQ(document->toString(), text);

    // A change at the bottom rewrites the whole path down to it.
    deepest->addAttribute("x", "1", std::nullopt);
    deepest->addChild(xml_test::Parse("<f/>")->releaseDocumentElement());
    std::string expected = text;
    expected.replace(3 * (kDepth - 1), 7, "<e x=\"1\"><f/></e>");
    EXPECT_EQ(deepest->toXml(), expected);
    EXPECT_EQ(document->getChilds().front()->toString(), expected);
  }  // the whole tree is destroyed here

  // A deep subtree added to another tree, then destroyed with it.
  auto holder = xml_test::Parse("<r/>");
  holder->getChilds().front()->addChild(xml_test::Parse(text)->releaseDocumentElement());
  EXPECT_EQ(holder->toXml().size(), text.size() + 7);
}

}  // namespace
}  // namespace platform
