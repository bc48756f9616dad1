#include "platform/interrupts.h"

#include <csignal>

#include "platform/cancellation.h"

namespace platform {

namespace {

volatile std::sig_atomic_t g_Signal = 0;

void SignalHandler(int signal) {
  if (g_Signal == 0) g_Signal = signal;
  RequestCancel();
}

struct sigaction g_Previous[2];
const int kSignals[2] = {SIGINT, SIGTERM};

}  // namespace

InterruptGuard::InterruptGuard() {
  g_Signal = 0;
  ResetCancel();
  struct sigaction action {};
  action.sa_handler = SignalHandler;
  sigemptyset(&action.sa_mask);
  // Once: the second signal finds the default action again and ends the process.
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &action, &g_Previous[i]);
}

InterruptGuard::~InterruptGuard() {
  for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &g_Previous[i], nullptr);
}

int InterruptSignal() { return g_Signal; }

}  // namespace platform
