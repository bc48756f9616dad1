// The XML reader and writer.
//
// - The reader accepts exactly the documents pugixml's own DOM accepts (for
//   text that is UTF-8, the encoding pugixml is told), except that it refuses
//   a NUL anywhere, where pugixml would take the text to end, and malformed
//   tags that pugixml lets pass: what it refuses beyond pugixml, libxml2 must
//   refuse as well.
// - A document read and written back unchanged is byte for byte the input.
// - Every element's own text reads back as that element, with its subtree.
// - After a changed value, an added attribute and an added child, the
//   document reads back with exactly these changes.
//
// Like pugixml, the reader takes a document with several top elements.

#include <libxml/parser.h>
#include <cstddef>

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/xml/xml_node.h"

namespace {

using deploycore::fuzz::Require;
using platform::XmlNode;

/// libxml2's judgement, the referee where the reader refuses more than pugixml.
bool IsWellFormed(std::string_view text) {
  xmlDocPtr document =
      xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (document == nullptr) return false;
  xmlFreeDoc(document);
  return true;
}

/// The text the reader hands pugixml as UTF-8, or absent when it reads the
/// bytes as UTF-16.
std::optional<std::string_view> AsUtf8(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
      bytes.starts_with(std::string_view("<\0", 2)) ||
      bytes.starts_with(std::string_view("\0<", 2))) {
    return std::nullopt;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return bytes;
}

void CheckAgreesWithPugixml(std::string_view bytes, const platform::XmlParseResult& parsed) {
  const std::optional<std::string_view> text = AsUtf8(bytes);
  if (!text) return;
  if (text->find('\0') != std::string_view::npos) {
    Require(!parsed, "a NUL is refused");
    return;
  }
  pugi::xml_document document;
  const bool accepted =
      document.load_buffer(text->data(), text->size(), pugi::parse_full, pugi::encoding_utf8);
  if (accepted && !parsed) {
    // pugixml lets some malformed tags pass (`<d?>`, junk in a declaration)
    // that the reader, finding no tag where pugixml's node says, refuses.
    Require(!IsWellFormed(*text), "the reader refuses only what is not XML", parsed.error);
    return;
  }
  Require(accepted == static_cast<bool>(parsed), "reader and pugixml agree on well-formedness",
          parsed.error);
}

/// The structure of `node`'s subtree: names, attributes and children.
std::string Describe(const XmlNode& node) {
  std::string text;
  std::vector<std::pair<const XmlNode*, bool>> pending{{&node, false}};
  while (!pending.empty()) {
    auto [current, closing] = pending.back();
    pending.pop_back();
    if (closing) {
      text += ')';
      continue;
    }
    text += '(' + current->getName();
    for (const auto& attribute : current->getAttributes()) {
      text += ' ' + attribute.Name + '=' + std::to_string(attribute.Value.size()) + ':' +
              attribute.Value;
    }
    pending.push_back({current, true});
    const std::vector<XmlNode*> children = current->getChilds();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      pending.push_back({*child, false});
    }
  }
  return text;
}

std::string DescribeTop(const XmlNode& document) {
  std::string text;
  for (const XmlNode* element : document.getChilds()) text += Describe(*element);
  return text;
}

std::vector<XmlNode*> Elements(const XmlNode& document) {
  std::vector<XmlNode*> elements;
  std::vector<XmlNode*> pending = document.getChilds();
  while (!pending.empty()) {
    XmlNode* element = pending.back();
    pending.pop_back();
    elements.push_back(element);
    for (XmlNode* child : element->getChilds()) pending.push_back(child);
  }
  return elements;
}

void CheckElementTexts(const XmlNode& document) {
  for (const XmlNode* element : Elements(document)) {
    const std::string text = element->toString();
    platform::XmlParseResult copy = platform::XmlSimpleParser(text);
    Require(static_cast<bool>(copy), "an element's text reads back", text);
    Require(copy.document->getChilds().size() == 1, "an element's text is one element", text);
    Require(Describe(*copy.document->getChilds().front()) == Describe(*element),
            "an element's text reads back as that element", text);
  }
}

constexpr const char* kChangedValue = "a<b&c\"d'e\tf\ng\rh>";
constexpr const char* kAddedName = "fuzz-added";

void CheckChangesReadBack(std::string_view bytes) {
  platform::XmlParseResult parsed = platform::XmlSimpleParser(bytes);
  XmlNode* root = parsed.document->getChilds().front();
  if (root->getAttribute(kAddedName)) return;
  std::string changedName;
  if (const std::vector<std::string> names = root->getAttributeNames(); !names.empty()) {
    changedName = names.front();
    root->addAttribute(changedName, kChangedValue, std::nullopt);
  }
  root->addAttribute(kAddedName, kChangedValue, std::nullopt);
  XmlNode* deepest = root;
  while (!deepest->getChilds().empty()) deepest = deepest->getChilds().front();
  deepest->addChild(
      platform::XmlSimpleParser("<fuzz-child a='1'/>").document->releaseDocumentElement());
  // pugixml, and so the reader, takes a document with several top elements.
  const std::string expected = DescribeTop(*parsed.document);
  const std::size_t elements = Elements(*parsed.document).size();

  const std::string written = parsed.document->toXml();
  platform::XmlParseResult reread = platform::XmlSimpleParser(written);
  Require(static_cast<bool>(reread), "a changed document reads back", written);
  Require(DescribeTop(*reread.document) == expected,
          "a changed document reads back with its changes", written);
  Require(Elements(*reread.document).size() == elements, "no element is lost or doubled", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const platform::XmlParseResult parsed = platform::XmlSimpleParser(bytes);
  CheckAgreesWithPugixml(bytes, parsed);
  if (!parsed) return 0;
  Require(parsed.document->toXml() == bytes, "written back unchanged, byte for byte");
  if (parsed.document->getChilds().empty()) return 0;
  CheckElementTexts(*parsed.document);
  CheckChangesReadBack(bytes);
  return 0;
}
