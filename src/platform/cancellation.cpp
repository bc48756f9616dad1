/*
 * Keeps one process-wide flag that is set to ask for a stop and polled by the running work, and
 * supplies the matching system error code.
 */
#include "platform/cancellation.h"

#include <atomic>

#if defined(_WIN32)
#include "platform/win32/windows_api.h"
#else
#include <cerrno>
#endif

namespace platform {

namespace {

std::atomic<bool> g_CancelRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

// Relaxed order is enough because the flag publishes no other data.
void RequestCancel() noexcept { g_CancelRequested.store(true, std::memory_order_relaxed); }

bool CancelRequested() noexcept { return g_CancelRequested.load(std::memory_order_relaxed); }

void ResetCancel() noexcept { g_CancelRequested.store(false, std::memory_order_relaxed); }

std::uint32_t CancelledError() noexcept {
#if defined(_WIN32)
  return ERROR_REQUEST_ABORTED;
#else
  return ECANCELED;
#endif
}

}  // namespace platform
