#pragma once

#include <string>

#include "files/collection_gaps.h"
#include "files/directory_selection.h"
#include "files/file_item.h"
#include "platform/file_system.h"

namespace deploycore {

class ParallelSlices;

/// Every entry below the folder `start` (which ends with `\`), named as
/// SelectDirectory names them: breadth first, a folder's entries, then those
/// of each subfolder that `walked` takes, in the order found. A folder that
/// cannot be listed is noted in `gaps` (when given). With an executor of
/// more than one worker, and a file system that takes concurrent calls, its
/// threads list the folders at once; the entries, the gaps and their order
/// are the same for any count. Without one the calling thread walks alone.
FileItems WalkFolders(platform::FileSystem& fileSystem, std::string start,
                      const std::string& baseDir, CollectionGaps* gaps, WalkedFolders walked,
                      ParallelSlices* executor);

}  // namespace deploycore
