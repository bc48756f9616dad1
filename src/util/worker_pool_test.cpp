/*
 * Exercises the pool, the group and the default worker count with real threads. Order is made
 * predictable by a single worker, a gate or the group's failed flag, rather than by timing alone.
 * Results are read only after something has synchronised with the workers: the pool's destructor,
 * a group's wait or an atomic counter. The affinity test changes the state of its own thread and
 * has to restore it.
 */
#include "util/worker_pool.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace deploycore {
namespace {

TEST(WorkerPool, RunsEveryTaskAndTheTasksTheyHandInBeforeItGoes) {
  std::atomic<int> ran{0};
  {
    // The inner scope ends the pool before the count is read. A worker leaves only when the queue
    // is empty, so tasks handed in by the last running tasks are still taken: 50 outer ones plus
    // 50 * 10 inner ones.
    WorkerPool pool(4);
    EXPECT_EQ(pool.getThreadCount(), 4u);
    // A tree of tasks: each of the first level hands in ten more.
    for (int i = 0; i < 50; ++i) {
      pool.submit([&] {
        ++ran;
        for (int j = 0; j < 10; ++j) pool.submit([&] { ++ran; });
      });
    }
  }
  EXPECT_EQ(ran.load(), 50 + 500);
}

TEST(WorkerPool, ATaskSubmittedAheadStartsBeforeEveryTaskStillWaiting) {
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
  std::vector<std::string> order;
  {
    WorkerPool pool(1);  // one thread: the tasks start in the order taken
    // Holds the only worker until all the other tasks are queued. Should the worker wake so late
    // that "ahead" is already in front of this gate, the recorded order is still the same.
    pool.submit([&] {
      std::unique_lock<std::mutex> guard(lock);
      opened.wait(guard, [&] { return open; });
    });
    for (const char* name : {"first", "second"}) {
      pool.submit([&order, name] { order.emplace_back(name); });
    }
    pool.submitAhead([&order] { order.emplace_back("ahead"); });
    {
      const std::lock_guard<std::mutex> guard(lock);
      open = true;
    }
    opened.notify_all();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"ahead", "first", "second"}));
}

TEST(WorkerPool, WithoutThreadsRunsEachTaskAtOnceOnTheCallingThread) {
  WorkerPool pool(0);
  EXPECT_EQ(pool.getThreadCount(), 0u);
  std::thread::id ranOn;
  pool.submit([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(WorkerPool, ATaskThatThrowsOnAThreadOfThePoolEndsNeitherTheProcessNorThePool) {
  // Declared before the pool, so it outlives the workers that count in it.
  std::atomic<int> ran{0};
  WorkerPool pool(1);  // one thread: the tasks run in the order handed in
  pool.submit([] { throw std::bad_alloc(); });
  pool.submit([] { throw std::runtime_error("second"); });
  // With one worker, a count of 20 proves that both throwing tasks are over and the first failure
  // is stored.
  for (int i = 0; i < 20; ++i) pool.submit([&] { ++ran; });
  while (ran.load() < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::exception_ptr failure = pool.takeFailure();
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), std::bad_alloc) << "the first is kept";
  EXPECT_FALSE(pool.takeFailure()) << "taken once";
}

/// A task of a group that sleeps, then says it has ended.
std::function<void()> SlowTask(std::atomic<int>& ended) {
  return [&ended] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ++ended;
  };
}

TEST(TaskGroup, WaitHandsBackTheFirstFailureOnceEveryTaskHasEnded) {
  // With 0 threads each task runs inside `run`, yet its exception is still kept for `wait`.
  for (const unsigned threads : {0u, 1u, 4u}) {
    WorkerPool pool(threads);
    std::atomic<int> ended{0};
    TaskGroup group(pool);
    group.run(SlowTask(ended));
    group.run([] { throw std::bad_alloc(); });
    group.run(SlowTask(ended));
    // Throws only after the group has recorded a failure, so bad_alloc is first even when four
    // workers overlap.
    group.run([&group] {
      while (!group.failed()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      throw std::runtime_error("later");
    });
    EXPECT_THROW(group.wait(), std::bad_alloc) << threads << " threads";
    EXPECT_EQ(ended.load(), 2) << "no task ran on once wait had thrown";
    EXPECT_FALSE(group.failed()) << "taken by wait";
    group.run(SlowTask(ended));
    EXPECT_NO_THROW(group.wait()) << "a group serves again after a failure";
    // The group catches inside the task it submits, so nothing reaches the pool's own handler.
    EXPECT_FALSE(pool.takeFailure()) << "the group's failures are its own";
  }
}

TEST(TaskGroup, TheCallingThreadsFailureComesFirstWhenNoTaskFailedBefore) {
  WorkerPool pool(2);
  TaskGroup group(pool);
  std::atomic<int> ended{0};
  group.run(SlowTask(ended));
  // Recorded before the throwing task is handed in, so that task's bad_alloc cannot replace it.
  group.fail(std::make_exception_ptr(std::runtime_error("calling thread")));
  EXPECT_TRUE(group.failed());
  group.run([] { throw std::bad_alloc(); });
  EXPECT_THROW(group.wait(), std::runtime_error);
  EXPECT_EQ(ended.load(), 1);
}

TEST(TaskGroup, AScopeLeftByAnExceptionWaitsForItsTasksFirst) {
  WorkerPool pool(4);
  // Lives outside the try block, because the handler reads it after the group is gone.
  std::atomic<int> ended{0};
  try {
    TaskGroup group(pool);
    // Eight sleeping tasks on four workers need two rounds, so work is normally still queued when
    // the throw leaves the scope.
    for (int i = 0; i < 8; ++i) group.run(SlowTask(ended));
    throw std::runtime_error("the scope's own");
  } catch (const std::runtime_error&) {
    EXPECT_EQ(ended.load(), 8) << "a task still ran as the scope was left";
  }
}

TEST(DefaultWorkerCount, IsAtLeastOneAndAtMostTheBound) {
  const unsigned count = DefaultWorkerCount();
  EXPECT_GE(count, 1u);
  EXPECT_LE(count, kMostWorkers);
}

#if defined(__linux__)
// The mask is the calling thread's, which is the one that asks: the test
// narrows its own thread and puts the mask back afterwards.
TEST(DefaultWorkerCount, FollowsTheAffinityMask) {
  cpu_set_t original;
  CPU_ZERO(&original);
  ASSERT_EQ(::sched_getaffinity(0, sizeof original, &original), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &original)) allowed.push_back(cpu);
  ASSERT_FALSE(allowed.empty());
  const std::size_t machine = std::thread::hardware_concurrency();
  struct Case {
    std::size_t cpus;
    unsigned workers;
  };
  // On a few processors of a larger machine, two workers each (copies wait
  // in the kernel); on all of them, one each.
  const Case cases[] = {
      {1, machine >= 2 ? 2u : 1u},
      {2, machine >= 4 ? 4u : static_cast<unsigned>(machine)},
      {allowed.size(), static_cast<unsigned>(std::min<std::size_t>(allowed.size(), kMostWorkers))},
  };
  for (const Case& c : cases) {
    // The last case expects one worker per processor, which holds only when the whole machine is
    // allowed. With 2 of 15 allowed, it would expect 2 while the function gives min(2 * 2, 15) =
    // 4.
    if (c.cpus > allowed.size() || (c.cpus == allowed.size() && allowed.size() < machine)) {
      continue;  // the test itself runs on part of the machine
    }
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    // Picks from the allowed processors, whose numbers need not start at 0 or be consecutive.
    for (std::size_t i = 0; i < c.cpus; ++i) CPU_SET(allowed[i], &narrowed);
    ASSERT_EQ(::sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    const unsigned count = DefaultWorkerCount();
    // Restored before the count is checked, so a mismatch does not leave later cases or tests on
    // the narrowed mask.
    ASSERT_EQ(::sched_setaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(count, c.workers) << "on " << c.cpus << " of " << machine << " cpus";
  }
}
#endif

}  // namespace
}  // namespace deploycore
