#pragma once

// Paths below confined folders (FileSystem::confine) on Windows: before a
// call on such a path, every folder from the confined one down to the folder
// of its last step is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) and
// refused when it is a reparse point (a junction, a symbolic link, a mount
// point). The handles stay open, without FILE_SHARE_DELETE, until the thread
// looks up paths in other folders (it keeps two such chains): meanwhile no
// other program can rename those folders or put a link in their place, so the
// call's whole path leads through the folders that were checked. Under Wine
// (HandlesFollowLinks) each folder is checked by its path's attributes before
// every call instead.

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

/// True under Wine, which neither keeps a folder that a handle holds from
/// being renamed nor tells on a handle that it was opened through a link (it
/// follows every link of a path, FILE_FLAG_OPEN_REPARSE_POINT or not); only
/// the attributes of a path tell one there. So under Wine each folder on the
/// way is checked by its path before every call, and a file made below a
/// confined folder is looked up again after it is made.
bool HandlesFollowLinks();

/// True when `path` lies below a confined folder.
bool BelowConfinedFolder(const std::string& path);

/// 0 when `handle` holds the folder `folder` (a confined folder or one below
/// it) as its path leads there from the confined folder without a link: the
/// path the system found it at is the confined folder's own, followed by
/// the steps of `folder`. Otherwise the error code: the handle was opened
/// through a link another program put on the way.
std::uint32_t CheckHeldFolder(const std::string& folder, void* handle);

}  // namespace platform::win32
