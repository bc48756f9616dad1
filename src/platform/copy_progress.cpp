/*
 * Sums the bytes reported by copies on all threads in one atomic counter, so concurrent additions
 * are not lost.
 */
#include "platform/copy_progress.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<std::uint64_t> g_CopiedBytes{0};

}  // namespace

void AddCopiedBytes(std::uint64_t bytes) noexcept {
  g_CopiedBytes.fetch_add(bytes, std::memory_order_relaxed);
}

std::uint64_t CopiedBytes() noexcept { return g_CopiedBytes.load(std::memory_order_relaxed); }

}  // namespace platform
