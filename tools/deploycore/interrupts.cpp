#include "interrupts.h"

#include <csignal>

#include "platform/cancellation.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace deploycore::cli {

namespace {

volatile std::sig_atomic_t g_Signal = 0;

void Arrived(int signal) {
  if (g_Signal == 0) g_Signal = signal;
  platform::RequestCancel();
}

#if defined(_WIN32)
constexpr int kInterruptSignal = 2;  // Ctrl-C ends as SIGINT would

BOOL WINAPI ConsoleHandler(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_Signal != 0) return FALSE;  // the second one ends the process
  Arrived(kInterruptSignal);
  return TRUE;
}
#else
void SignalHandler(int signal) { Arrived(signal); }

struct sigaction g_Previous[2];
const int kSignals[2] = {SIGINT, SIGTERM};
#endif

}  // namespace

InterruptGuard::InterruptGuard() {
  g_Signal = 0;
  platform::ResetCancel();
#if defined(_WIN32)
  ::SetConsoleCtrlHandler(ConsoleHandler, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = SignalHandler;
  sigemptyset(&action.sa_mask);
  // Once: the second signal finds the default action again and ends the process.
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &action, &g_Previous[i]);
#endif
}

InterruptGuard::~InterruptGuard() {
#if defined(_WIN32)
  ::SetConsoleCtrlHandler(ConsoleHandler, FALSE);
#else
  for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &g_Previous[i], nullptr);
#endif
}

bool Interrupted() { return g_Signal != 0; }

int InterruptExitCode() {
  const int signal = g_Signal;
  return signal == 0 ? 0 : 128 + signal;
}

}  // namespace deploycore::cli
