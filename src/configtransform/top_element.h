#pragma once

// The top elements of a configuration document and its transform: the merge
// never merges them, so a transform whose top element is named otherwise
// would change nothing.

#include <string>
#include <string_view>

#include "platform/xml/xml_node.h"

namespace deploycore {

/// The name of the document's top element as written; "" when it has none.
std::string TopElementName(const platform::XmlNode& document);

/// The name without its namespace prefix: "x:configuration" => "configuration".
std::string_view LocalNameOf(std::string_view name);

/// True when the two top element names agree, their prefixes aside.
bool TopElementsAgree(std::string_view configTop, std::string_view transformTop);

}  // namespace deploycore
