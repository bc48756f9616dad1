#pragma once

// Paths below confined folders (FileSystem::confine), looked up step by step
// in the folder's descriptor without following links, so that what another
// program puts in place of a folder meanwhile is never entered.

#include <sys/types.h>

#include <string>

#include "platform/file_system.h"

namespace platform::posix {

/// Where a native path lies, for the *at calls: `name` in the folder
/// `folder`. For a path below no confined folder (and for a confined folder
/// itself), `folder` is AT_FDCWD and `name` the whole path, looked up as any
/// path is.
struct Place {
  int folder = -100;  // AT_FDCWD
  /// Within the path text handed to Beneath::place, which must outlive it
  /// (or within `own`).
  const char* name = nullptr;
  /// The path with its dot steps resolved, where it had any.
  std::string own;
};

/// Confines `native` (a native path) until the result goes; empty when it
/// cannot be opened as a folder.
Confinement ConfineBelow(const std::string& native);

/// Notes that folders below confined ones were removed: descriptors of them
/// that threads keep are let go before their next call.
void FoldersChanged();

/// Looks folders up one step at a time, as where the kernel has no openat2,
/// or with openat2 again where it has; for tests of both ways.
void LookUpStepwise(bool stepwise);

/// One call's view of the confined folders. Made at the start of each call;
/// the descriptors it hands out stay open until the thread's next call.
class Beneath {
 public:
  Beneath();
  Beneath(const Beneath&) = delete;
  Beneath& operator=(const Beneath&) = delete;

  /// The place of `native` (without trailing separators): below a confined
  /// folder, the folder above its last step opened without following a
  /// link on the way. False (errno set: ELOOP or ENOTDIR for a link on the
  /// way) when that folder cannot be opened.
  bool place(const std::string& native, Place& where);
  /// The place points into the path: a temporary one would leave it dangling.
  bool place(std::string&& native, Place& where) = delete;
  /// Opens `native` (without trailing separators) with `flags`: below a
  /// confined folder without following a link on the way, nor at the last
  /// step unless `followLast`. -1 with errno on failure.
  int open(const std::string& native, int flags, mode_t mode, bool followLast);
  /// True when `native` lies below a confined folder (not the folder itself).
  bool confined(const std::string& native);
};

}  // namespace platform::posix
