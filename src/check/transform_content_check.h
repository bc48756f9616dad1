#pragma once

#include <string>

#include "check/finding.h"
#include "platform/file_system.h"

namespace deploycore::check {

/// What publishing would meet, reading through `fileSystem`, merging the transform file
/// `transformFile` into the configuration file `configFile` (library paths): a transform that can
/// not be read or is not well-formed, or whose top element is named otherwise (errors: publishing
/// does not deploy the configuration file); an element with attributes that stands for a
/// configuration element by its name alone, so that it overwrites that element's attributes, where
/// it looks meant as one more of a list (LooksLikeAListItem); text or CDATA in a matched element,
/// which the merge drops. Each finding points at its element in the transform file. Walks the
/// transform as the merge does, on a tree of its own.
Findings CheckTransformContent(platform::FileSystem& fileSystem, const std::string& configFile,
                               const std::string& transformFile);

/// The place "at line N, column M" that a reader's error text ends with, as
/// `warning`'s line and column (left as they are when the text has none).
void PlaceByErrorText(Finding& warning);

}  // namespace deploycore::check
