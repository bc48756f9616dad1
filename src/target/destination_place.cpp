#include "target/destination_place.h"

#include "util/path_operations.h"

namespace deploycore {

std::string DestinationPlaceOf(const std::string& destinationDir, const std::string& relName) {
  return PathCombine(destinationDir, relName);
}

}  // namespace deploycore
