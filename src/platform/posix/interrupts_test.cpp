/*
 * Raises SIGINT and SIGTERM over a handler of the test's own, and checks that a guard in scope
 * turns the signal into a cancel request and that the test's handler is back once the guard is
 * gone.
 */
#include "platform/interrupts.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/cancellation.h"

namespace platform {
namespace {

volatile std::sig_atomic_t g_Seen = 0;

void Seen(int signal) { g_Seen = signal; }

TEST(InterruptGuard, KeepsTheFirstSignalAsACancelRequestAndRestoresTheHandlersAfter) {
  for (const int signal : {SIGINT, SIGTERM}) {
    g_Seen = 0;
    struct sigaction own {};
    own.sa_handler = Seen;
    sigemptyset(&own.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(signal, &own, &before), 0);
    {
      InterruptGuard guard;
      EXPECT_EQ(InterruptSignal(), 0);
      EXPECT_FALSE(CancelRequested());
      // raise returns only after the handler has run, so the checks need no waiting.
      std::raise(signal);
      EXPECT_EQ(InterruptSignal(), signal);
      EXPECT_TRUE(CancelRequested());
      EXPECT_EQ(g_Seen, 0);
    }
    // The next guard starts afresh; without one the handler before it runs.
    {
      InterruptGuard next;
      EXPECT_EQ(InterruptSignal(), 0);
      EXPECT_FALSE(CancelRequested());
    }
    std::raise(signal);
    EXPECT_EQ(g_Seen, signal);
    ::sigaction(signal, &before, nullptr);
  }
  // The cancel request is shared state and must not reach later tests.
  ResetCancel();
}

}  // namespace
}  // namespace platform
