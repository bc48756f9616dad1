/*
 * Joins a destination folder and a relative name, either resolved into a path or left as
 * unresolved text.
 */
#include "target/destination_place.h"

#include "util/path_operations.h"

namespace deploycore {

std::string DestinationPlaceOf(const std::string& destinationDir, const std::string& relName) {
  return PathCombine(destinationDir, relName);
}

std::string DestinationPlaceText(const std::string& destinationDir, const std::string& relName) {
  // The separator is added here, so destinationDir must not end with one.
  return destinationDir + "\\" + PathStripLeadingDot(relName);
}

}  // namespace deploycore
