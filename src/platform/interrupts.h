#pragma once

namespace platform {

/// While it lives, SIGINT and SIGTERM (on Windows Ctrl-C and Ctrl-Break) do
/// not end the process: the first one is kept (InterruptSignal) and requests
/// the run in progress to stop (RequestCancel). A second one ends the process
/// at once, as without the guard. One guard lives at a time.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};

/// The number of the signal that arrived since the last guard was made (2,
/// as SIGINT, for Ctrl-C and Ctrl-Break); 0 when none did.
int InterruptSignal();

}  // namespace platform
