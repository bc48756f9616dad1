/*
 * Reports the element and attribute names in a deploy file that the library would not read.
 * UnknownNames goes once through the flat element list of the source map and gives each element a
 * Kind, which depends on its own name and its parent's Kind. NameChecker compares the name with
 * the single element allowed at that place and, on a match, checks the attributes. The warnings
 * follow the order of the list, each with the position of the name it is about.
 */
#include "deploy_file_names.h"

#include <optional>
#include <string_view>
#include <vector>

#include "nearest_name.h"
#include "platform/xml/xml_source_map.h"
#include "util/text.h"

namespace deploycore::cli {

namespace {

/// A name the library reads, and how it looks it up: by the node's by-name
/// lookup (letter case ignored) or by exactly this name.
struct KnownName {
  std::string_view name;
  bool anyCase;

  // With anyCase, NAME finds name; without it, Include-Once does not count as include-once and is
  // reported as unknown.
  bool matches(std::string_view written) const {
    return anyCase ? EqualsIgnoreCase(written, name) : written == name;
  }
};

/// The elements of the format; Outside stands for the document itself and
/// for everything below an element the library does not read.
enum class Kind { Document, Deploy, Platform, Target, Outside };

// One row of the format, with the attributes that the library reads from this element. The views
// point into string literals, so they stay valid for the whole run.
struct Element {
  Kind kind;
  std::string_view name;
  std::vector<KnownName> attributes;
};

// The empty list means that an attribute on Deploy is reported as unknown, unless it declares a
// namespace.
const Element kDeploy{Kind::Deploy, "Deploy", {}};
const Element kPlatform{Kind::Platform, "Platform", {{"name", true}}};
const Element kTarget{Kind::Target,
                      "Target",
                      {{"name", true},
                       {"deploy", true},
                       {"include", true},
                       {"exclude", true},
                       {"ignore-assets", false},
                       {"include-once", false}}};

/// The element the library reads below one of `kind`, if any.
const Element* ChildOf(Kind kind) {
  // Each level has one readable child, in the chain Document, Deploy, Platform, Target. Nothing is
  // read below a Target, hence nullptr.
  switch (kind) {
    case Kind::Document:
      return &kDeploy;
    case Kind::Deploy:
      return &kPlatform;
    case Kind::Platform:
      return &kTarget;
    case Kind::Target:
    case Kind::Outside:
      break;
  }
  return nullptr;
}

bool IsNamespaceDeclaration(std::string_view name) {
  return name == "xmlns" || name.starts_with("xmlns:");
}

std::string Suggestion(std::string_view written, const std::vector<std::string>& known) {
  // The message gets no ending when NearestName finds nothing close enough.
  const std::optional<std::string> nearest = NearestName(written, known);
  return nearest ? "; did you mean \"" + *nearest + "\"?" : std::string();
}

class NameChecker {
 public:
  NameChecker(const std::string& file, CheckWarnings& warnings)
      : _File(file), _Warnings(warnings) {}

  /// The kind of an element whose parent is of kind `parent`; reports it when
  /// the library does not read it.
  Kind element(const platform::XmlSourceElement& element, Kind parent) {
    // An unread subtree is reported once, at its top: everything below it is Outside as well and
    // passes in silence.
    if (parent == Kind::Outside) return Kind::Outside;
    const Element* expected = ChildOf(parent);
    if (expected != nullptr && KnownName{expected->name, true}.matches(element.name)) {
      attributes(element, *expected);
      return expected->kind;
    }
    // Stays empty below a Target, where there is no name to suggest; an element Foo there gives:
    // unknown element "Foo" in Target.
    const std::vector<std::string> known =
        expected ? std::vector<std::string>{std::string(expected->name)}
                 : std::vector<std::string>{};
    const std::string where = parent == Kind::Document ? std::string("unknown document element \"")
                                                       : "unknown element \"";
    const std::string in =
        parent == Kind::Document ? std::string() : " in " + std::string(KindName(parent));
    // A wrong document element makes the whole document Outside, so it is an error; a wrong
    // element further down takes the default severity of warn.
    if (parent == Kind::Document) {
      warn(element.position, where + element.name + "\"" + in + Suggestion(element.name, known),
           "no-deploy-element", Severity::Error);
    } else {
      warn(element.position, where + element.name + "\"" + in + Suggestion(element.name, known),
           "unknown-element");
    }
    return Kind::Outside;
  }

 private:
  // The empty name is not reached from element(), which leaves out the parent for Document and
  // returns early for Outside.
  static std::string_view KindName(Kind kind) {
    switch (kind) {
      case Kind::Deploy:
        return kDeploy.name;
      case Kind::Platform:
        return kPlatform.name;
      case Kind::Target:
        return kTarget.name;
      case Kind::Document:
      case Kind::Outside:
        break;
    }
    return "";
  }

  void attributes(const platform::XmlSourceElement& element, const Element& known) {
    std::vector<std::string> names;
    for (const KnownName& name : known.attributes) names.emplace_back(name.name);
    // The first attribute that each known name finds; a later one is not read.
    std::vector<const platform::XmlSourceAttribute*> found(known.attributes.size(), nullptr);
    for (const platform::XmlSourceAttribute& attribute : element.attributes) {
      if (IsNamespaceDeclaration(attribute.name)) continue;
      bool matched = false;
      for (std::size_t i = 0; i < known.attributes.size() && !matched; ++i) {
        if (!known.attributes[i].matches(attribute.name)) continue;
        matched = true;
        // Well-formed XML allows no two attributes of exactly the same name, so a repeat can only
        // differ in letter case. With name="a" Name="b", name fills the slot and Name is reported
        // at its own position.
        if (found[i] == nullptr) {
          found[i] = &attribute;
        } else {
          warn(attribute.position,
               "attribute \"" + attribute.name + "\" of " + std::string(known.name) +
                   " repeats \"" + found[i]->name + "\" in other letters; only the first is read",
               "repeated-attribute");
        }
      }
      if (!matched) {
        warn(attribute.position,
             "unknown attribute \"" + attribute.name + "\" of " + std::string(known.name) +
                 Suggestion(attribute.name, names),
             "unknown-attribute");
      }
    }
  }

  void warn(const platform::XmlSourcePosition& position, std::string text, std::string code,
            Severity severity = Severity::Warning) {
    _Warnings.push_back(
        {_File, position.line, position.column, std::move(text), false, std::move(code), severity});
  }

  // Both belong to the caller and must outlive the checker, as they do in UnknownNames.
  const std::string& _File;
  CheckWarnings& _Warnings;
};

}  // namespace

CheckWarnings UnknownNames(const platform::XmlSourceMap& map, const std::string& file) {
  CheckWarnings warnings;
  NameChecker checker(file, warnings);
  // Runs parallel to map.elements: the entry at an index is the kind of the element at that index.
  std::vector<Kind> kinds;
  kinds.reserve(map.elements.size());
  for (const platform::XmlSourceElement& element : map.elements) {
    // A parent must come before its children in the map, since its kind is looked up by index
    // here. With Deploy at 0, a Platform at 1 has parent 0, gets Kind::Deploy as its parent kind
    // and is compared with kPlatform.
    const Kind parent = element.parent == platform::XmlSourceElement::kNoParent
                            ? Kind::Document
                            : kinds[element.parent];
    kinds.push_back(checker.element(element, parent));
  }
  return warnings;
}

}  // namespace deploycore::cli
