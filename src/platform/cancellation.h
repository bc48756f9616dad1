#pragma once

#include <cstdint>

namespace platform {

/// The process's request to stop the run in progress (an interrupt): set from
/// a signal or console handler, read by the core between files and by the
/// file copy between chunks. Setting and reading it is safe in a signal
/// handler (a lock-free atomic).
void RequestCancel() noexcept;
bool CancelRequested() noexcept;
/// Clears the request, for the next run in this process.
void ResetCancel() noexcept;

/// The operating system's error code of an operation that stopped because of
/// the request (ECANCELED on POSIX, ERROR_REQUEST_ABORTED on Windows).
std::uint32_t CancelledError() noexcept;

}  // namespace platform
