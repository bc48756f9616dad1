#pragma once

#include <string>

namespace deploycore {

/// Where an entry lands in a destination folder: the folder combined with the
/// entry's relative name. A relative name from outside the project folder
/// (..\lib\a.dll, or a whole path on another drive) leads out of the folder;
/// `LiesStrictlyBelow` (util/path_containment.h) tells.
std::string DestinationPlaceOf(const std::string& destinationDir, const std::string& relName);

/// The place as plain text, the folder and the relative name joined without
/// resolving anything: what a message shows for a place too long to be
/// formed (DestinationPlaceOf gives "" for it).
std::string DestinationPlaceText(const std::string& destinationDir, const std::string& relName);

}  // namespace deploycore
