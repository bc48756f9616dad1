/*
 * Checks that ending a pool drains its queue, that a pool without threads runs tasks inside
 * submit, and that the default count keeps its bounds.
 */
#include "util/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace deploycore {
namespace {

TEST(WorkerPool, RunsEveryTaskAndTheTasksTheyHandInBeforeItGoes) {
  std::atomic<int> ran{0};
  {
    WorkerPool pool(4);
    EXPECT_EQ(pool.threadCount(), 4u);
    // A tree of tasks: each of the first level hands in ten more.
    for (int i = 0; i < 50; ++i) {
      pool.submit([&] {
        ++ran;
        // These may arrive while the destructor already waits; the thread running this task looks
        // at the queue again before it ends, so none is lost.
        for (int j = 0; j < 10; ++j) pool.submit([&] { ++ran; });
      });
    }
  }
  EXPECT_EQ(ran.load(), 50 + 500);
}

TEST(WorkerPool, WithoutThreadsRunsEachTaskAtOnceOnTheCallingThread) {
  WorkerPool pool(0);
  EXPECT_EQ(pool.threadCount(), 0u);
  std::thread::id ranOn;
  pool.submit([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(DefaultWorkerCount, IsOnePerCoreWithinTheBounds) {
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned expected = cores == 0 ? 1 : cores > kMostWorkers ? kMostWorkers : cores;
  EXPECT_EQ(DefaultWorkerCount(), expected);
}

}  // namespace
}  // namespace deploycore
