#pragma once

// Paths below confined folders (FileSystem::confine) on Windows: before a
// call on such a path, every folder from the confined one down to the folder
// of its last step is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) and
// refused when it is a reparse point (a junction, a symbolic link, a mount
// point). The handles stay open, without FILE_SHARE_DELETE, until the thread
// looks up paths in other folders (it keeps two such chains): meanwhile no other program can rename
// those folders or put a link in their place, so the call's whole path leads
// through the folders that were checked.

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace platform::win32 {

/// Confines the library path `folder` until the result goes; empty when it
/// cannot be opened as a folder.
Confinement ConfineBelow(const std::string& folder);

/// 0 when `path` lies below no confined folder, or when no folder between
/// the innermost confined folder that holds it and its last step is a
/// reparse point (the handles of those folders are then held); otherwise
/// the error code the call fails with.
std::uint32_t CheckFoldersAbove(const std::string& path);

/// Closes the handles the calling thread holds of the folder `folder` and of
/// folders below it, so that it can remove that folder.
void LetGoOf(const std::string& folder);

/// 0 unless `path` lies below a confined folder and its last step is a
/// reparse point, which is never written through: then the error code.
std::uint32_t RefuseLinkAt(const std::string& path);

/// The error a path through a reparse point below a confined folder fails
/// with.
std::uint32_t LinkOnTheWayError();

}  // namespace platform::win32
