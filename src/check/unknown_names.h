#pragma once

#include <string>

#include "check/finding.h"

namespace platform {
struct XmlSourceMap;
}

namespace deploycore::check {

/// Every element and attribute of a deploy file that the library does not
/// read (by the table of deploy_file_schema.h), with the known name it is
/// nearest to: a misspelt name ("exlude"), a name in other letters where only
/// the exact one is read ("Ignore-Assets"), a second attribute whose name
/// repeats an earlier one in other letters (only the first is read). Below an
/// unknown element nothing more is reported. Namespace declarations are no
/// names of the format. The findings name the file `file`.
Findings UnknownNames(const platform::XmlSourceMap& map, const std::string& file);

}  // namespace deploycore::check
