#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "platform/xml/xml_markup.h"
#include "platform/xml/xml_node_data.h"

namespace platform {
namespace {

using xml_detail::XmlAttributeData;
using xml_detail::XmlNodeData;

std::unique_ptr<XmlNode> MakePlainNode() { return std::make_unique<XmlNode>(); }

pugi::xml_node NextElement(pugi::xml_node node) {
  while (node && node.type() != pugi::node_element) node = node.next_sibling();
  return node;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// True when `value` can be what pugixml makes of the attribute text `raw`:
/// without references, the text with each line break and tab a space (a CR
/// LF pair one); with them, no longer than the text.
bool IsValueOf(std::string_view raw, std::string_view value) {
  if (raw.find('&') != std::string_view::npos) return value.size() <= raw.size();
  std::size_t at = 0;
  for (std::size_t i = 0; i < raw.size(); ++i, ++at) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    if (at >= value.size() || value[at] != (IsSpace(raw[i]) ? ' ' : raw[i])) return false;
  }
  return at == value.size();
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-' || c == ':';
}

/// The end of an XML declaration whose name ends at `at`: its pseudo-
/// attributes (`name="value"`, the values made of name characters) and
/// "?>"; npos when it is not written so. pugixml reads a malformed one such
/// as `<?xml />` into nodes that the text does not hold.
std::size_t EndOfDeclaration(std::string_view text, std::size_t at) {
  const auto skipSpace = [&] {
    const std::size_t begin = at;
    while (at < text.size() && IsSpace(text[at])) ++at;
    return at > begin;
  };
  while (skipSpace() && at < text.size() && IsNameCharacter(text[at])) {
    while (at < text.size() && IsNameCharacter(text[at])) ++at;
    skipSpace();
    if (at >= text.size() || text[at++] != '=') return std::string_view::npos;
    skipSpace();
    if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return std::string_view::npos;
    const char quote = text[at++];
    while (at < text.size() && IsNameCharacter(text[at])) ++at;
    if (at >= text.size() || text[at++] != quote) return std::string_view::npos;
  }
  return text.substr(at, 2) == "?>" ? at + 2 : std::string_view::npos;
}

/// Reads the spans of a tree that pugixml has parsed in place from a copy of
/// the source text: names and values point into that copy, so their offsets
/// are offsets into the source. The source is well-formed at this point; a
/// span that does not fit it is reported as an error all the same.
class SpanReader {
 public:
  SpanReader(const XmlDocumentSource& source, const char* buffer)
      : _Text(source.text()), _Source(source), _Buffer(buffer) {}

  /// Fills name, attributes and the start tag's span of an element.
  bool readStartTag(pugi::xml_node element, XmlNodeData& data) {
    std::size_t nameBegin = 0;
    if (!offsetOf(element.name(), nameBegin) || nameBegin == 0 || _Text[nameBegin - 1] != '<') {
      return fail(nameBegin);
    }
    data.name = element.name();
    data.span.begin = nameBegin - 1;
    data.span.nameEnd = nameBegin + data.name.size();
    std::size_t at = data.span.nameEnd;
    for (pugi::xml_attribute attribute : element.attributes()) {
      XmlAttributeData record;
      record.name = attribute.name();
      record.value = attribute.value();
      record.fromSource = true;
      if (!offsetOf(attribute.name(), record.nameBegin) ||
          !offsetOf(attribute.value(), record.valueBegin) || record.valueBegin == 0) {
        return fail(at);
      }
      record.quote = _Text[record.valueBegin - 1];
      record.valueEnd = _Text.find(record.quote, record.valueBegin);
      if ((record.quote != '"' && record.quote != '\'') || record.valueEnd == std::string::npos ||
          !IsValueOf(std::string_view(_Text).substr(record.valueBegin,
                                                    record.valueEnd - record.valueBegin),
                     record.value)) {
        return fail(record.valueBegin);
      }
      at = record.valueEnd + 1;
      data.attributes.push_back(std::move(record));
    }
    while (at < _Text.size() && IsSpace(_Text[at])) ++at;
    if (_Text.compare(at, 2, "/>") == 0) {
      data.span.selfClosing = true;
      data.span.startTagEnd = data.span.contentEnd = data.span.end = at + 2;
    } else if (at < _Text.size() && _Text[at] == '>') {
      data.span.startTagEnd = at + 1;
    } else {
      return fail(at);
    }
    return true;
  }

  /// Checks that a declaration pugixml read is written as one.
  bool readDeclaration(pugi::xml_node declaration) {
    std::size_t nameBegin = 0;
    if (!offsetOf(declaration.name(), nameBegin) || nameBegin < 2 ||
        _Text.compare(nameBegin - 2, 5, "<?xml") != 0 ||
        EndOfDeclaration(_Text, nameBegin + 3) == std::string::npos) {
      return fail(nameBegin);
    }
    return true;
  }

  /// Finds the end tag of an element whose content was read up to `from`
  /// (the end of its last child element, or of its start tag).
  bool readEndTag(XmlNodeData& data, std::size_t from) {
    if (data.span.selfClosing) return true;
    const std::size_t endTag = findEndTag(from);
    if (endTag == std::string::npos ||
        _Text.compare(endTag + 2, data.name.size(), data.name) != 0) {
      return fail(from);
    }
    const std::size_t close = _Text.find('>', endTag + 2 + data.name.size());
    if (close == std::string::npos) return fail(endTag);
    data.span.contentEnd = endTag;
    data.span.end = close + 1;
    return true;
  }

  const std::string& error() const { return _Error; }

 private:
  bool offsetOf(const char* pointer, std::size_t& offset) const {
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    const auto base = reinterpret_cast<std::uintptr_t>(_Buffer);
    if (address < base || address > base + _Text.size()) return false;
    offset = address - base;
    return true;
  }

  /// Skips text, comments, CDATA sections and processing instructions up to
  /// the next end tag.
  std::size_t findEndTag(std::size_t at) const {
    while ((at = _Text.find('<', at)) != std::string::npos) {
      if (_Text.compare(at, 2, "</") == 0) return at;
      at = xml_detail::EndOfMarkup(_Text, at);
      if (at == std::string::npos) return at;
    }
    return at;
  }

  bool fail(std::size_t offset) {
    _Error = "Unexpected markup at " + _Source.position(offset);
    return false;
  }

  const std::string& _Text;
  const XmlDocumentSource& _Source;
  const char* _Buffer;
  std::string _Error;
};

XmlParseResult Failure(std::string error) { return {nullptr, std::move(error)}; }

}  // namespace

XmlParseResult XmlTreeBuilder::Build(const std::shared_ptr<const XmlDocumentSource>& source,
                                     XmlNodeFactory nodeClass) {
  const std::string& text = source->text();
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    // pugixml takes a NUL for the end of the text and would drop the rest.
    return Failure("Invalid character (NUL) at " + source->position(nul));
  }
  std::string buffer = text;  // parsed in place: pugixml's strings point into it
  pugi::xml_document parsed;
  const pugi::xml_parse_result result = parsed.load_buffer_inplace(
      buffer.data(), buffer.size(), pugi::parse_full, pugi::encoding_utf8);
  if (!result) {
    return Failure(std::string(result.description()) + " at " +
                   source->position(static_cast<std::size_t>(result.offset)));
  }

  std::unique_ptr<XmlNode> root = nodeClass();
  if (!root) return Failure("The node class made no node");
  XmlNodeData& rootData = Data(*root);
  rootData.source = source;
  rootData.span.contentEnd = rootData.span.end = text.size();

  // Depth first without recursion: `parent` is the node whose children are
  // being read, `next` the pugixml element to read next among them.
  SpanReader reader(*source, buffer.data());
  for (pugi::xml_node node : parsed.children()) {
    if (node.type() == pugi::node_declaration && !reader.readDeclaration(node)) {
      return Failure(reader.error());
    }
  }
  std::vector<pugi::xml_node> openElements;
  XmlNode* parent = root.get();
  pugi::xml_node next = NextElement(parsed.first_child());
  while (true) {
    if (next) {
      std::unique_ptr<XmlNode> node = nodeClass();
      if (!node) return Failure("The node class made no node");
      XmlNodeData& data = Data(*node);
      data.isDocument = false;
      data.source = source;
      data.parent = parent;
      data.inParentSpan = true;
      if (!reader.readStartTag(next, data)) return Failure(reader.error());
      XmlNode* added = Data(*parent).children.emplace_back(std::move(node)).get();
      pugi::xml_node firstChild = NextElement(next.first_child());
      if (firstChild) {
        openElements.push_back(next);
        parent = added;
        next = firstChild;
      } else {
        if (!reader.readEndTag(data, data.span.startTagEnd)) return Failure(reader.error());
        next = NextElement(next.next_sibling());
      }
      continue;
    }
    if (openElements.empty()) break;
    XmlNodeData& finished = Data(*parent);
    if (!reader.readEndTag(finished, Data(*finished.children.back()).span.end)) {
      return Failure(reader.error());
    }
    next = NextElement(openElements.back().next_sibling());
    openElements.pop_back();
    parent = finished.parent;
  }
  return {std::shared_ptr<XmlNode>(std::move(root)), ""};
}

XmlParseResult XmlSimpleParser(std::string_view text, XmlNodeFactory nodeClass) {
  XmlDocumentSource::Decoded decoded = XmlDocumentSource::Decode(text);
  if (!decoded.source) return Failure(std::move(decoded.error));
  return XmlTreeBuilder::Build(decoded.source, nodeClass ? nodeClass : &MakePlainNode);
}

}  // namespace platform
