#pragma once

#include "files/file_item.h"

namespace deploycore {

class ParallelSlices;

/// Lets go of every entry of `entries` on the threads of `slices`, leaving it
/// empty: a tree of a million entries takes one thread a tenth of a second
/// to free.
void ReleaseEntries(FileItems& entries, ParallelSlices& slices);

}  // namespace deploycore
