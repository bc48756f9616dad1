/*
 * Reads the name of a document's top element and compares two such names by what follows the first
 * colon, so x:configuration agrees with configuration, and two empty names agree too.
 */
#include "configtransform/top_element.h"

#include <vector>

namespace deploycore {

std::string TopElementName(const platform::XmlNode& document) {
  const std::vector<platform::XmlNode*> elements = document.getChilds();
  return elements.empty() ? std::string() : elements.front()->getName();
}

std::string_view LocalNameOf(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool TopElementsAgree(std::string_view configTop, std::string_view transformTop) {
  return LocalNameOf(configTop) == LocalNameOf(transformTop);
}

}  // namespace deploycore
