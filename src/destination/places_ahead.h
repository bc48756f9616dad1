#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "files/file_list.h"
#include "util/path_containment.h"

namespace deploycore {

class ParallelSlices;

/// The place of a planned file, whether it lies below the destination, and
/// for a file that is up to date the line that says so, when lines of its
/// level are taken: made on the threads that work out the places.
struct PlaceAhead {
  std::string place;
  bool writable = false;
  /// The entry's copy decision and kind, read here so that the calling
  /// thread need not reach for the entry of a file that is up to date.
  bool mustCopy = false;
  bool folder = false;
  std::string upToDateLine;
  /// The file whose content is published, for an observer's event of a
  /// file that is up to date.
  std::string upToDateSource;
};

/// The planned files whose places are worked out at a time.
inline constexpr std::size_t kPlacesAhead = 8192;

/// Fills `ahead` with the places of the planned files from index `start`
/// on (as many as there are, at most ahead.size()), on the threads of
/// `slices`. It only reads.
void FindPlacesAhead(ParallelSlices& slices, const FileList& whiteList, std::size_t start,
                     const std::string& destinationDir, const FolderBounds& destination,
                     bool linesTaken, bool told, std::vector<PlaceAhead>& ahead);

}  // namespace deploycore
