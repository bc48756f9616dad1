#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace platform {

/// Takes an exclusive lock on the file at the native path `native` without
/// waiting (see FileSystem::tryLockFile), making the file when it is missing.
/// A link at that name is refused, never followed. Absent when another holds
/// the lock (`busy` true) or the file cannot be opened (`error` says why).
std::unique_ptr<FileLock> LockNativeFile(const std::string& native, bool& busy,
                                         std::uint32_t& error);

}  // namespace platform
