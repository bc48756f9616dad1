#pragma once

#include <cstdint>

namespace platform {

/// The bytes the process's file copies have written so far, chunk by chunk,
/// on every thread: a host that shows progress reads it while a large file is
/// still being copied (a lock-free atomic; a failed copy's chunks count too).
void AddCopiedBytes(std::uint64_t bytes) noexcept;
std::uint64_t CopiedBytes() noexcept;

}  // namespace platform
