// The places of elements and attributes in a document's text.

#include "platform/xml/xml_source_map.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/xml/xml_text_encoding.h"

namespace platform {
namespace {

/// The map as one line per element: "name line:column ^parent attr line:column ...".
std::string Shown(const XmlSourceMap& map) {
  std::string shown;
  for (const XmlSourceElement& element : map.elements) {
    shown += element.name + " " + std::to_string(element.position.line) + ":" +
             std::to_string(element.position.column);
    // The number after `^` counts elements from 0 in document order: in `<a>`, `<b>`,
    // `<c><d/></c>` the mark `^2` on d means c. A root element holds kNoParent and gets no mark.
    if (element.parent != XmlSourceElement::kNoParent) {
      shown += " ^" + std::to_string(element.parent);
    }
    for (const XmlSourceAttribute& attribute : element.attributes) {
      shown += " " + attribute.name + " " + std::to_string(attribute.position.line) + ":" +
               std::to_string(attribute.position.column);
    }
    shown += "\n";
  }
  return shown;
}

// `places` is in the format of Shown, one line per element, and `what` names the case in a failure
// message.
struct PlaceCase {
  const char* what;
  std::string text;
  std::string places;
};

// Columns point at a name's first character, so an element that opens a line stands at column 2,
// after its `<`. In the case with two euro signs, each takes three bytes but one column: t is at
// 4, the signs at 7 and 8, and u at 11.
TEST(XmlSourceMap, PlacesNamesByLineAndColumn) {
  const PlaceCase cases[] = {
      {"nesting and siblings", "<a>\n  <b x='1'/>\n  <c><d/></c>\n</a>",
       "a 1:2\nb 2:4 ^0 x 2:6\nc 3:4 ^0\nd 3:7 ^2\n"},
      {"declaration and comment before",
       "<?xml version=\"1.0\"?>\n<!-- <x y=\"1\"/> -->\n<a k=\"v\"/>", "a 3:2 k 3:4\n"},
      {"CR LF and lone CR are one break each", "<a\r\n  p=\"1\"\r  q=\"2\">\r\n<b/></a>",
       "a 1:2 p 2:3 q 3:3\nb 4:2 ^0\n"},
      {"blanks around = and tabs between attributes", "<a p = \"1\"\tq\n=\n'2' />",
       "a 1:2 p 1:4 q 1:12\n"},
      {"a value that holds markup and the next name", "<a p=\"q=&quot;x&quot; >\" q='p=\"'/>",
       "a 1:2 p 1:4 q 1:26\n"},
      {"columns count characters",
       "<a t=\"\xE2\x82\xAC\xE2\x82\xAC\" u=\"\"><\xC3\xA9 v=\"\"/></a>",
       "a 1:2 t 1:4 u 1:11\n\xC3\xA9 1:17 ^0 v 1:19\n"},
      {"prefixed names as written", "<x:a xmlns:x=\"urn:x\" x:p=\"1\"/>",
       "x:a 1:2 xmlns:x 1:6 x:p 1:22\n"},
      {"text, CDATA and instructions between elements",
       "<a>t<![CDATA[<b c=\"d\">]]><?pi <e f=\"g\"/>?>\n<h/></a>", "a 1:2\nh 2:2 ^0\n"},
      {"byte order mark", "\xEF\xBB\xBF<a\n b=\"1\"/>", "a 1:2 b 2:2\n"},
  };
  for (const PlaceCase& c : cases) {
    const XmlSourceMap map = ReadXmlSourceMap(c.text);
    // ASSERT ends the whole test at the first text that cannot be read, while a wrong place below
    // lets the remaining cases run.
    ASSERT_TRUE(map) << c.what << ": " << map.error;
    EXPECT_EQ(Shown(map), c.places) << c.what;
  }
}

TEST(XmlSourceMap, TellsWhichElementsHoldTextAndWhereTheCommentsAre) {
  // The CDATA of d holds a single blank and still counts as text, whereas b, with blanks outside
  // CDATA, does not.
  const XmlSourceMap map = ReadXmlSourceMap(
      "<!-- first -->\n<a>\n  <b>  </b>\n  <c> x </c><d><![CDATA[ ]]></d>\n  <e>  <f>t</f> </e>\n"
      "  <!--\nlater-->\n</a>");
  ASSERT_TRUE(map) << map.error;
  std::string shown;
  for (const XmlSourceElement& element : map.elements) {
    shown += element.name + (element.hasText ? "+ " : " ");
  }
  EXPECT_EQ(shown, "a b c+ d+ e f+ ") << "blanks are no text; a child's text is the child's";
  std::string comments;
  for (const XmlSourceComment& comment : map.comments) {
    comments += "[" + comment.text + "] " + std::to_string(comment.position.line) + ":" +
                std::to_string(comment.position.column) + " ";
  }
  EXPECT_EQ(comments, "[ first ] 1:1 [\nlater] 6:3 ");
}

TEST(XmlSourceMap, Utf16DocumentsArePlacedInCharacters) {
  // The character in p's value is four bytes in UTF-8 and a surrogate pair in UTF-16, yet takes
  // one column: it stands at 9, its closing quote at 10 and q at 12.
  const std::string utf8 = "<a>\n  <\xC3\xA9 p=\"\xF0\x9F\x98\x80\" q=\"1\"/></a>";
  const std::string places = "a 1:2\n\xC3\xA9 2:4 ^0 p 2:6 q 2:12\n";
  EXPECT_EQ(Shown(ReadXmlSourceMap("\xFF\xFE" + xml_detail::Utf8ToUtf16(utf8, false))), places);
  // Big-endian without a byte order mark, so the encoding has to be told from the bytes
  // themselves.
  EXPECT_EQ(Shown(ReadXmlSourceMap(xml_detail::Utf8ToUtf16(utf8, true))), places);
}

TEST(XmlSourceMap, TextThatIsNoDocumentIsAnError) {
  // The explicit lengths keep the NUL bytes, at which a plain literal would end. In the last case
  // the mark and four characters fill bytes 0 to 9, so the odd byte is at 10.
  const std::pair<std::string, std::string> cases[] = {
      {"<a>\n  <b>\n  </c>\n</a>", "Start-end tags mismatch at line 3, column 5"},
      {std::string("<a>x\0y</a>", 10), "Invalid character (NUL) at line 1, column 5"},
      {std::string("\xFF\xFE<\0a\0/\0>\0\0", 11), "Invalid UTF-16 text at byte 10"},
  };
  for (const auto& [text, error] : cases) {
    const XmlSourceMap map = ReadXmlSourceMap(text);
    EXPECT_FALSE(map);
    EXPECT_EQ(map.error, error);
    // A failure returns a fresh map, so no elements read before the fault are left in it.
    EXPECT_TRUE(map.elements.empty());
  }
}

TEST(XmlSourceMap, HundredThousandLevelsDeep) {
  constexpr int kDepth = 100000;
  std::string text;
  // Each start tag holds one line break, so the next element begins on the line where the previous
  // tag ends.
  for (int i = 0; i < kDepth; ++i) text += "<e\n a=\"1\">";
  for (int i = 0; i < kDepth; ++i) text += "</e>";
  const XmlSourceMap map = ReadXmlSourceMap(text);
  ASSERT_TRUE(map) << map.error;
  // Must hold before back() is called, which needs a non-empty vector.
  ASSERT_EQ(map.elements.size(), static_cast<std::size_t>(kDepth));
  const XmlSourceElement& last = map.elements.back();
  EXPECT_EQ(last.parent, static_cast<std::size_t>(kDepth - 2));
  EXPECT_EQ(last.position.line, static_cast<std::size_t>(kDepth));
  // The previous tag's ` a="1">` fills columns 1 to 7 and `<` is at 8, which puts the name at 9.
  EXPECT_EQ(last.position.column, 9u);
  EXPECT_EQ(last.attributes.at(0).position.line, static_cast<std::size_t>(kDepth + 1));
}

}  // namespace
}  // namespace platform
