/*
 * Turns the first Ctrl-C or Ctrl-Break under a guard into a cancel request and a signal number,
 * readable until the next guard clears it.
 */
#include "platform/interrupts.h"

#include <csignal>

#include "platform/cancellation.h"

#include "platform/win32/windows_api.h"

namespace platform {

namespace {

volatile std::sig_atomic_t g_Signal = 0;

constexpr int kInterruptSignal = 2;  // Ctrl-C ends as SIGINT would

BOOL WINAPI ConsoleHandler(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_Signal != 0) return FALSE;  // the second one ends the process
  g_Signal = kInterruptSignal;
  RequestCancel();
  return TRUE;
}

}  // namespace

InterruptGuard::InterruptGuard() {
  // Cleared before the handler is registered, so that an interrupt arriving right after is kept.
  g_Signal = 0;
  ResetCancel();
  ::SetConsoleCtrlHandler(ConsoleHandler, TRUE);
}

InterruptGuard::~InterruptGuard() { ::SetConsoleCtrlHandler(ConsoleHandler, FALSE); }

int InterruptSignal() { return g_Signal; }

}  // namespace platform
