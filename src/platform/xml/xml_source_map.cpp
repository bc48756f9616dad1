#include "platform/xml/xml_source_map.h"

#include <pugixml.hpp>

#include "platform/xml/xml_document_source.h"

namespace platform {
namespace {

pugi::xml_node NextElement(pugi::xml_node node) {
  while (node && node.type() != pugi::node_element) node = node.next_sibling();
  return node;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// True when the element has CDATA, or text other than blanks, of its own.
bool HoldsText(pugi::xml_node element) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_cdata) return true;
    if (child.type() != pugi::node_pcdata) continue;
    for (const char* c = child.value(); *c != '\0'; ++c) {
      if (!IsSpace(*c)) return true;
    }
  }
  return false;
}

/// Turns byte offsets into lines and columns in one pass over the text: the
/// offsets asked for come in ascending order (document order), so each call
/// goes on from the previous one.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : _Text(text) {}

  XmlSourcePosition at(std::size_t offset) {
    if (offset < _Offset) *this = LineCounter(_Text);  // never in document order
    if (offset > _Text.size()) offset = _Text.size();
    for (; _Offset < offset; ++_Offset) {
      const char c = _Text[_Offset];
      const bool crBeforeLf = c == '\r' && _Offset + 1 < _Text.size() && _Text[_Offset + 1] == '\n';
      if (c == '\n' || (c == '\r' && !crBeforeLf)) {
        ++_Position.line;
        _Position.column = 1;
      } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++_Position.column;  // one per character: UTF-8 continuation bytes do not count
      }
    }
    return _Position;
  }

 private:
  std::string_view _Text;
  std::size_t _Offset = 0;
  XmlSourcePosition _Position{1, 1};
};

/// Reads the elements of a parsed document with their places. pugixml knows
/// where an element's name starts, not where its attributes do: those are
/// found by reading the start tag from the name on.
class SourceMapReader {
 public:
  explicit SourceMapReader(std::string_view text) : _Text(text), _Lines(text) {}

  bool read(const pugi::xml_document& document, std::vector<XmlSourceElement>& elements) {
    // Depth first without recursion; `open` holds the elements whose children are read.
    std::vector<std::pair<pugi::xml_node, std::size_t>> open;
    pugi::xml_node next = NextElement(document.first_child());
    while (true) {
      if (next) {
        XmlSourceElement element;
        element.parent = open.empty() ? XmlSourceElement::kNoParent : open.back().second;
        if (!readStartTag(next, element)) return false;
        element.hasText = HoldsText(next);
        elements.push_back(std::move(element));
        if (pugi::xml_node child = NextElement(next.first_child())) {
          open.emplace_back(next, elements.size() - 1);
          next = child;
        } else {
          next = NextElement(next.next_sibling());
        }
        continue;
      }
      if (open.empty()) return true;
      next = NextElement(open.back().first.next_sibling());
      open.pop_back();
    }
  }

  const std::string& error() const { return _Error; }

 private:
  bool readStartTag(pugi::xml_node node, XmlSourceElement& element) {
    element.name = node.name();
    const std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0 ||
        _Text.compare(static_cast<std::size_t>(offset), element.name.size(), element.name) != 0) {
      return fail("The place of element " + element.name + " is not known");
    }
    std::size_t at = static_cast<std::size_t>(offset);
    element.position = _Lines.at(at);
    at += element.name.size();
    for (pugi::xml_attribute attribute : node.attributes()) {
      XmlSourceAttribute record{attribute.name(), {}};
      while (at < _Text.size() && IsSpace(_Text[at])) ++at;
      if (_Text.compare(at, record.name.size(), record.name) != 0) {
        return fail("The place of attribute " + record.name + " of element " + element.name +
                    " is not known");
      }
      record.position = _Lines.at(at);
      at = skipValue(at + record.name.size());
      if (at == std::string_view::npos) {
        return fail("The value of attribute " + record.name + " of element " + element.name +
                    " has no end");
      }
      element.attributes.push_back(std::move(record));
    }
    return true;
  }

  /// From the end of an attribute's name past `= "value"`; npos when the text
  /// is not of that form.
  std::size_t skipValue(std::size_t at) const {
    while (at < _Text.size() && IsSpace(_Text[at])) ++at;
    if (at >= _Text.size() || _Text[at] != '=') return std::string_view::npos;
    ++at;
    while (at < _Text.size() && IsSpace(_Text[at])) ++at;
    if (at >= _Text.size() || (_Text[at] != '"' && _Text[at] != '\'')) {
      return std::string_view::npos;
    }
    const std::size_t close = _Text.find(_Text[at], at + 1);
    return close == std::string_view::npos ? close : close + 1;
  }

  bool fail(std::string error) {
    _Error = std::move(error);
    return false;
  }

  std::string_view _Text;
  LineCounter _Lines;
  std::string _Error;
};

XmlSourceMap Failure(std::string error) { return {{}, {}, std::move(error)}; }

}  // namespace

XmlSourceMap ReadXmlSourceMap(std::string_view bytes) {
  const XmlDocumentSource::Decoded decoded = XmlDocumentSource::Decode(bytes);
  if (!decoded.source) return Failure(decoded.error);
  const std::string& text = decoded.source->text();
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    // pugixml takes a NUL for the end of the text.
    return Failure("Invalid character (NUL) at " + decoded.source->position(nul));
  }
  // Parsed from pugixml's own copy, so that the text stays as written: node
  // offsets are offsets into it.
  pugi::xml_document document;
  const pugi::xml_parse_result result =
      document.load_buffer(text.data(), text.size(), pugi::parse_full, pugi::encoding_utf8);
  if (!result) {
    return Failure(std::string(result.description()) + " at " +
                   decoded.source->position(static_cast<std::size_t>(result.offset)));
  }
  XmlSourceMap map;
  SourceMapReader reader(text);
  if (!reader.read(document, map.elements)) return Failure(reader.error());
  // The comments, anywhere in the document, in document order.
  LineCounter lines(text);
  std::vector<pugi::xml_node> open;
  for (pugi::xml_node node = document.first_child(); node || !open.empty();) {
    if (!node) {
      node = open.back().next_sibling();
      open.pop_back();
      continue;
    }
    if (node.type() == pugi::node_comment) {
      const std::ptrdiff_t offset = node.offset_debug();
      std::size_t at = offset < 0 ? 0 : static_cast<std::size_t>(offset);
      const std::size_t start = std::string_view(text).rfind("<!--", at);
      if (start != std::string_view::npos) at = start;
      map.comments.push_back({node.value(), lines.at(at)});
    }
    if (node.first_child()) {
      open.push_back(node);
      node = node.first_child();
    } else {
      node = node.next_sibling();
    }
  }
  return map;
}

}  // namespace platform
