/*
 * Resets the shared pointers slice by slice on several threads, then drops the emptied list.
 */
#include "files/entry_release.h"

#include "util/parallel_slices.h"

namespace deploycore {

void ReleaseEntries(FileItems& entries, ParallelSlices& slices) {
  slices.run(entries.size(), [&entries](std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) entries[i].reset();
  });
  // Swapping with a temporary also gives back the vector's own memory, which clear() would keep.
  FileItems().swap(entries);
}

}  // namespace deploycore
