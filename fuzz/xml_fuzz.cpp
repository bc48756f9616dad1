// The XML reader and writer.
//
// - The reader accepts exactly the documents pugixml's own DOM accepts, told
//   the encoding the reader chose (UTF-8, or UTF-16 by a byte order mark or a
//   leading "<"). It refuses more, deliberately: a NUL (where pugixml would
//   take the text to end), what is not UTF-16 text (an odd
//   number of bytes, a lone surrogate), and malformed tags and characters that pugixml lets pass;
//   what it refuses beyond pugixml, libxml2 must refuse as well.
// - A document read and written back unchanged is byte for byte the input.
// - Every element's own text reads back as that element, with its subtree.
// - After a changed value, an added attribute and an added child, the
//   document reads back with exactly these changes.
//
// - The source map reads every document the reader reads, and places each
//   element.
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
#include "platform/xml/xml_source_map.h"

namespace {

using deploycore::fuzz::Require;
using platform::XmlNode;

/// libxml2's judgement, the referee where the reader refuses more than pugixml.
bool IsWellFormed(std::string_view bytes, const char* encoding) {
  xmlDocPtr document =
      xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (document == nullptr) return false;
  xmlFreeDoc(document);
  return true;
}

/// The encoding the reader reads `bytes` in, and the text it hands on
/// (without the UTF-8 byte order mark).
struct Encoding {
  pugi::xml_encoding pugixml;
  const char* libxml2;
  std::string_view text;
};

Encoding EncodingOf(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with(std::string_view("<\0", 2))) {
    return {pugi::encoding_utf16_le, "UTF-16LE", bytes};
  }
  if (bytes.starts_with("\xFE\xFF") || bytes.starts_with(std::string_view("\0<", 2))) {
    return {pugi::encoding_utf16_be, "UTF-16BE", bytes};
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return {pugi::encoding_utf8, "UTF-8", bytes};
}

/// True when the text holds the character NUL (where pugixml, and libxml2,
/// would take it to end).
bool HoldsNul(const Encoding& encoding) {
  if (encoding.pugixml == pugi::encoding_utf8)
    return encoding.text.find('\0') != std::string_view::npos;
  for (std::size_t at = 0; at + 1 < encoding.text.size(); at += 2) {
    if (encoding.text[at] == '\0' && encoding.text[at + 1] == '\0') return true;
  }
  return false;
}

/// True when UTF-16 bytes are whole units and every surrogate is paired.
bool IsUtf16(const Encoding& encoding) {
  const std::string_view bytes = encoding.text;
  if (bytes.size() % 2 != 0) return false;
  const bool bigEndian = encoding.pugixml == pugi::encoding_utf16_be;
  const auto unitAt = [&](std::size_t at) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
  };
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    const int unit = unitAt(at);
    if (unit >= 0xDC00 && unit < 0xE000) return false;
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (at + 2 >= bytes.size()) return false;
      const int low = unitAt(at + 2);
      if (low < 0xDC00 || low >= 0xE000) return false;
      at += 2;
    }
  }
  return true;
}

void CheckAgreesWithPugixml(std::string_view bytes, const platform::XmlParseResult& parsed) {
  const Encoding encoding = EncodingOf(bytes);
  const std::string_view text = encoding.text;
  if (HoldsNul(encoding)) {
    Require(!parsed, "a NUL is refused");
    return;
  }
  if (encoding.pugixml != pugi::encoding_utf8 && !IsUtf16(encoding)) {
    // pugixml and libxml2 drop a last byte that is half a unit, or a last
    // surrogate without its partner.
    Require(!parsed, "what is not UTF-16 text is refused");
    return;
  }
  pugi::xml_document document;
  const bool accepted =
      document.load_buffer(text.data(), text.size(), pugi::parse_full, encoding.pugixml);
  if (accepted && !parsed) {
    // pugixml lets some malformed tags pass (`<d?>`, junk in a declaration),
    // and NULs, lone surrogates and a last odd byte of UTF-16 text, that the
    // reader refuses.
    Require(!IsWellFormed(text, encoding.libxml2), "the reader refuses only what is not XML",
            parsed.error);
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
  const platform::XmlSourceMap places = platform::ReadXmlSourceMap(bytes);
  if (!parsed) return 0;
  Require(static_cast<bool>(places), "the source map reads what the reader reads", places.error);
  Require(places.elements.size() == Elements(*parsed.document).size(),
          "the source map places every element");
  Require(parsed.document->toXml() == bytes, "written back unchanged, byte for byte");
  if (parsed.document->getChilds().empty()) return 0;
  CheckElementTexts(*parsed.document);
  CheckChangesReadBack(bytes);
  return 0;
}
