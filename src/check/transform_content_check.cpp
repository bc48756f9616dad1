/*
 * Predicts what would go wrong when a transform file is merged into a configuration file, by
 * parsing both and repeating the merge's matching on trees in memory. The transform also gets a
 * source map, which ties its nodes to the lines and columns that findings show. An unreadable
 * transform or a differing top element ends the check with a single error. Otherwise the walk
 * pairs transform elements with configuration elements, notes doubtful matches and ignored text,
 * and applies the changes to the configuration tree as it goes, because later siblings are matched
 * against the result.
 */
#include "check/transform_content_check.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "configtransform/config_transform_node.h"
#include "configtransform/top_element.h"
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/xml/xml_node.h"
#include "platform/xml/xml_source_map.h"
#include "util/file_helpers.h"
#include "util/text.h"

namespace deploycore::check {

namespace {

// Without a backslash rfind gives npos, npos + 1 wraps to 0, and the whole string comes back.
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

/// How many of `transform`'s attributes, from the first on, `candidate`
/// carries with exactly the same value (as the merge rates a match).
std::size_t LeadingAgreement(const platform::XmlNode& candidate,
                             const platform::XmlNode& transform) {
  // The run ends at the first difference: for a transform with key="b" value="1" and a candidate
  // with key="a" value="1" the result is 0, although the second attribute agrees.
  std::size_t run = 0;
  for (const std::string& name : transform.getAttributeNames()) {
    const std::optional<std::string> own = candidate.getAttribute(name);
    if (!own || *own != transform.getAttribute(name)) break;
    ++run;
  }
  return run;
}

/// The merge's own match: the first child of `parent` with the highest
/// rating, when one has `transform`'s local name.
ConfigTransformNode* MatchOf(const platform::XmlNode& parent, ConfigTransformNode& transform) {
  // The transform node itself keeps the best candidate, so it is initialised before the children
  // rate themselves against it and asked for the winner afterwards.
  transform.bitInit();
  for (platform::XmlNode* child : parent.getChilds()) {
    if (auto* candidate = dynamic_cast<ConfigTransformNode*>(child)) {
      candidate->rateAffinity(transform);
    }
  }
  return transform.getChildMaxAffinity();
}

std::size_t ChildrenNamed(const platform::XmlNode& parent, const std::string& localName) {
  std::size_t count = 0;
  for (const platform::XmlNode* child : parent.getChilds()) {
    count += child->getLocalName() == localName ? 1 : 0;
  }
  return count;
}

/// True when a transform element that stands for a configuration element
/// by its name alone was likely meant as one more of a list: either parent
/// holds several of its name, or its first attribute is one that names an
/// entry (key, name, id). An element such as <compilation debug="false"/>
/// is one of a kind, and changing its attributes is what it is for.
bool LooksLikeAListItem(const platform::XmlNode& configParent,
                        const platform::XmlNode& transformParent,
                        const platform::XmlNode& transform) {
  // One count above 1 on either side is enough: two <add> elements in the transform make both look
  // like list items even when the configuration holds a single one.
  const std::string localName = transform.getLocalName();
  if (ChildrenNamed(configParent, localName) > 1 || ChildrenNamed(transformParent, localName) > 1) {
    return true;
  }
  // front() needs at least one attribute; walk() tests for that before it calls here.
  const std::string first = ToLower(transform.getAttributeNames().front());
  return first == "key" || first == "name" || first == "id";
}

// A failed read leaves `document` null and the reason in `error`. The map carries its own error,
// so a document can be present while the map is not usable.
struct Parsed {
  std::shared_ptr<platform::XmlNode> document;
  platform::XmlSourceMap map;
  std::string error;
};

Parsed Read(platform::FileSystem& fileSystem, const std::string& path) {
  Parsed parsed;
  std::uint32_t error = 0;
  const std::optional<std::string> text = ReadWholeFile(fileSystem, path, error);
  if (!text) {
    parsed.error = fileSystem.errorText(error);
    return parsed;
  }
  // Registering ConfigTransformNode makes the parser build nodes of that type, which the
  // dynamic_casts in the matching and the walk depend on.
  platform::XmlParseResult result =
      platform::XmlSimpleParser(*text, ConfigTransformNode::Register());
  if (!result) {
    parsed.error = result.error;
    return parsed;
  }
  parsed.document = std::move(result.document);
  parsed.map = platform::ReadXmlSourceMap(*text);
  return parsed;
}

class TransformWalk {
 public:
  // Keeps pointers into `transform`'s tree and map, so that object has to outlive the walker and
  // stay unchanged.
  TransformWalk(const std::string& configFile, const std::string& transformFile,
                const Parsed& transform)
      : _ConfigName(FileNameOf(configFile)), _Shown(platform::ToNativePath(transformFile)) {
    // The tree and the map list the same elements in the same order.
    std::vector<const platform::XmlNode*> open{transform.document.get()};
    std::size_t index = 0;
    while (!open.empty()) {
      const platform::XmlNode* node = open.back();
      open.pop_back();
      // The document node is no element and takes no map entry; counting it would shift each
      // position by one. The index test stops the pairing when the map is the shorter of the two.
      if (node != transform.document.get() && index < transform.map.elements.size()) {
        _Elements.emplace(node, &transform.map.elements[index++]);
      }
      const std::vector<platform::XmlNode*> children = node->getChilds();
      // Pushed in reverse so that the first child is popped first: for a(b(d), c) the nodes come
      // out as a, b, d, c, the order of the start tags.
      open.insert(open.end(), children.rbegin(), children.rend());
    }
  }

  // Changes the tree under `configTop`: it gains copied elements and new attribute values, so it
  // must be a tree that nobody needs in its former state.
  Findings walk(platform::XmlNode& configTop, ConfigTransformNode& transformTop) {
    noteText(transformTop);
    std::vector<std::pair<platform::XmlNode*, ConfigTransformNode*>> open{
        {&configTop, &transformTop}};
    while (!open.empty()) {
      auto [config, transform] = open.back();
      open.pop_back();
      std::vector<std::pair<platform::XmlNode*, ConfigTransformNode*>> next;
      for (platform::XmlNode* node : transform->getChilds()) {
        auto* child = dynamic_cast<ConfigTransformNode*>(node);
        if (child == nullptr) continue;
        ConfigTransformNode* match = MatchOf(*config, *child);
        // With no <add> in the configuration and <add key="a"/>, <add key="b"/> in the transform,
        // the first is copied in here; the second then matches that copy by name and is reported.
        if (match == nullptr) {
          // Copied in whole, its text with it; the copy is what a later
          // sibling of its name stands for.
          if (std::unique_ptr<platform::XmlNode> copy = child->clone()) {
            config->addChild(std::move(copy));
          }
          continue;
        }
        // The test for attributes comes first because the list test and the message both read the
        // first one. The whole check runs before the attributes are applied below, while `match`
        // still has its old values to compare and to quote.
        if (!child->getAttributeNames().empty() && LeadingAgreement(*match, *child) == 0 &&
            LooksLikeAListItem(*config, *transform, *child)) {
          noteNameOnly(*match, *child);
        }
        noteText(*child);
        for (const platform::XmlAttributeRecord& attribute : child->getAttributes()) {
          // Values that differ only in letter case count as equal, so "True" in the configuration
          // is kept when the transform says "true".
          const std::optional<std::string> old = match->getAttribute(attribute.Name);
          if (!old || !EqualsIgnoreCase(*old, attribute.Value)) {
            match->addAttribute(attribute.Name, attribute.Value, attribute.NameSpace);
          }
        }
        next.emplace_back(match, child);
      }
      // Depth first in document order, as the merge goes.
      open.insert(open.end(), next.rbegin(), next.rend());
    }
    // The findings are moved out, so a walker serves for one walk.
    return std::move(_Warnings);
  }

 private:
  void noteNameOnly(const platform::XmlNode& match, const platform::XmlNode& transform) {
    // For key="b" meeting key="a" in web.config the text starts "add key=b matches the first add
    // (key=a) of web.config by its name only and will change its key".
    const std::string name = transform.getName();
    const std::string first = transform.getAttributeNames().front();
    const std::string value = transform.getAttribute(first).value_or("");
    const std::optional<std::string> own = match.getAttribute(first);
    const std::string matched =
        own ? "(" + first + "=" + *own + ")" : "(which has no " + first + ")";
    const std::string change = own ? "will change its " + first : "will give it that " + first;
    warn(transform,
         name + " " + first + "=" + value + " matches the first " + match.getName() + " " +
             matched + " of " + _ConfigName + " by its name only and " + change +
             "; a transform cannot add a second element of one name",
         "match-by-name-only");
  }

  void noteText(const platform::XmlNode& transform) {
    const auto found = _Elements.find(&transform);
    if (found == _Elements.end() || !found->second->hasText) return;
    warn(transform,
         "the text of " + transform.getName() +
             " is ignored: the merge takes only elements and attributes from a transform",
         "ignored-text");
  }

  void warn(const platform::XmlNode& at, std::string text, std::string code) {
    // An element without a map entry is still reported, with a default position.
    const auto found = _Elements.find(&at);
    const platform::XmlSourcePosition position =
        found == _Elements.end() ? platform::XmlSourcePosition{} : found->second->position;
    _Warnings.push_back({_Shown, position.line, position.column, std::move(text), true,
                         std::move(code), Severity::Warning});
  }

  std::string _ConfigName;
  std::string _Shown;
  std::unordered_map<const platform::XmlNode*, const platform::XmlSourceElement*> _Elements;
  Findings _Warnings;
};

platform::XmlNode* TopElement(const platform::XmlNode& document) {
  const std::vector<platform::XmlNode*> elements = document.getChilds();
  return elements.empty() ? nullptr : elements.front();
}

}  // namespace

void PlaceByErrorText(Finding& warning) {
  const std::string& text = warning.text;
  // The last occurrence is taken, since the words may also appear earlier in the text.
  const std::size_t at = text.rfind(" at line ");
  if (at == std::string::npos) return;
  std::size_t line = 0;
  std::size_t column = 0;
  if (std::sscanf(text.c_str() + at, " at line %zu, column %zu", &line, &column) == 2) {
    warning.line = line;
    warning.column = column;
  }
}

Findings CheckTransformContent(platform::FileSystem& fileSystem, const std::string& configFile,
                               const std::string& transformFile) {
  const std::string shown = platform::ToNativePath(transformFile);
  Parsed transform = Read(fileSystem, transformFile);
  // Both the tree and the map are needed for the walk; when parsing left no error of its own, the
  // map's error is quoted.
  if (!transform.document || !transform.map) {
    Finding unreadable{shown,
                       0,
                       0,
                       "transform file \"" + FileNameOf(transformFile) + "\" can not be read: " +
                           (transform.error.empty() ? transform.map.error : transform.error) +
                           "; publishing does not deploy " + FileNameOf(configFile),
                       true,
                       "transform-unreadable",
                       Severity::Error};
    PlaceByErrorText(unreadable);
    return {unreadable};
  }
  // A configuration file that can not be merged is publishing's to report.
  Parsed config = Read(fileSystem, configFile);
  if (!config.document) return {};
  platform::XmlNode* configTop = TopElement(*config.document);
  auto* transformTop = dynamic_cast<ConfigTransformNode*>(TopElement(*transform.document));
  // Without a top element on both sides there is nothing to pair.
  if (configTop == nullptr || transformTop == nullptr) return {};
  if (!TopElementsAgree(configTop->getName(), transformTop->getName())) {
    // The map lists elements in document order, so its first entry is the top element.
    const platform::XmlSourcePosition position = transform.map.elements.empty()
                                                     ? platform::XmlSourcePosition{}
                                                     : transform.map.elements.front().position;
    return {{shown, position.line, position.column,
             "the top element <" + transformTop->getName() + "> differs from <" +
                 configTop->getName() + "> of " + FileNameOf(configFile) +
                 ": the transform can change nothing, and publishing does not deploy " +
                 FileNameOf(configFile),
             true, "top-element-differs", Severity::Error}};
  }
  TransformWalk walk(configFile, transformFile, transform);
  return walk.walk(*configTop, *transformTop);
}

}  // namespace deploycore::check
