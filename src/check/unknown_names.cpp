/*
 * Compares the elements and attributes in a deploy file's source map with the schema table and
 * reports names the table does not have. Elements are visited in map order, and the place worked
 * out for each one is stored so that its children can look it up. A known element has its
 * attributes checked; an unknown one is reported and marks everything below it as outside.
 */
#include "check/unknown_names.h"

#include <optional>
#include <string_view>
#include <vector>

#include "check/nearest_name.h"
#include "platform/xml/xml_source_map.h"
#include "target/deploy_file_schema.h"

namespace deploycore::check {

namespace {

/// Where an element stands: the document itself (no element above), one of
/// the format's elements, or below an element the library does not read.
struct Place {
  // Empty with `outside` false means the document itself; empty with `outside` true means an
  // unread part of the file.
  std::optional<DeployElement> element;
  bool outside = false;
};

bool IsNamespaceDeclaration(std::string_view name) {
  return name == "xmlns" || name.starts_with("xmlns:");
}

std::string Suggestion(std::string_view written, const std::vector<std::string>& known) {
  const std::optional<std::string> nearest = NearestName(written, known);
  return nearest ? "; did you mean \"" + *nearest + "\"?" : std::string();
}

class NameChecker {
 public:
  // Keeps references to both arguments, which must outlive the checker; findings are appended to
  // the caller's list.
  NameChecker(const std::string& file, Findings& warnings) : _File(file), _Warnings(warnings) {}

  /// The place of an element whose parent stands at `parent`; reports it
  /// when the library does not read it.
  Place element(const platform::XmlSourceElement& element, const Place& parent) {
    // Handing the parent's place on keeps the whole subtree silent, however deep it goes.
    if (parent.outside) return parent;
    const DeployElementSchema* expected = ChildSchemaOf(parent.element);
    // The `true` lets an element name match in any letter case, so DEPLOY and platform are
    // accepted. A null schema means that no child is read here.
    if (expected != nullptr && DeployFileName{expected->name, true}.matches(element.name)) {
      attributes(element, *expected);
      return {expected->element, false};
    }
    const std::vector<std::string> known =
        expected ? std::vector<std::string>{std::string(expected->name)}
                 : std::vector<std::string>{};
    // Outside places have already returned, so an empty element can only be the document here, and
    // in the other branch it is set and may be dereferenced.
    if (!parent.element) {
      warn(element.position,
           "unknown document element \"" + element.name + "\"" + Suggestion(element.name, known),
           "no-deploy-element", Severity::Error);
    } else {
      warn(element.position,
           "unknown element \"" + element.name + "\" in " +
               std::string(SchemaOf(*parent.element).name) + Suggestion(element.name, known),
           "unknown-element");
    }
    return {std::nullopt, true};
  }

 private:
  void attributes(const platform::XmlSourceElement& element, const DeployElementSchema& known) {
    std::vector<std::string> names;
    for (const DeployFileName& name : known.attributes) names.emplace_back(name.name);
    // The first attribute that each known name finds; a later one is not read.
    std::vector<const platform::XmlSourceAttribute*> found(known.attributes.size(), nullptr);
    for (const platform::XmlSourceAttribute& attribute : element.attributes) {
      if (IsNamespaceDeclaration(attribute.name)) continue;
      bool matched = false;
      // Stops at the first known name that matches. With name="p" NAME="q" the first fills the
      // slot of "name" and the second finds it taken, so it is reported as a repeat.
      for (std::size_t i = 0; i < known.attributes.size() && !matched; ++i) {
        if (!known.attributes[i].matches(attribute.name)) continue;
        matched = true;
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

  const std::string& _File;
  Findings& _Warnings;
};

}  // namespace

Findings UnknownNames(const platform::XmlSourceMap& map, const std::string& file) {
  Findings warnings;
  NameChecker checker(file, warnings);
  // places[i] belongs to map.elements[i]. That needs one push for each element, reported or not,
  // and parents listed before their children. For Deploy, Platforms, Platform the second is stored
  // as outside, and the third reads places[1] and stays silent.
  std::vector<Place> places;
  places.reserve(map.elements.size());
  for (const platform::XmlSourceElement& element : map.elements) {
    const Place parent =
        element.parent == platform::XmlSourceElement::kNoParent ? Place{} : places[element.parent];
    places.push_back(checker.element(element, parent));
  }
  return warnings;
}

}  // namespace deploycore::check
