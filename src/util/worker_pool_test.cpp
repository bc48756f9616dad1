#include "util/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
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

TEST(WorkerPool, ATaskThatThrowsOnAThreadOfThePoolEndsNeitherTheProcessNorThePool) {
  std::atomic<int> ran{0};
  WorkerPool pool(1);  // one thread: the tasks run in the order handed in
  pool.submit([] { throw std::bad_alloc(); });
  pool.submit([] { throw std::runtime_error("second"); });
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
  for (const unsigned threads : {0u, 1u, 4u}) {
    WorkerPool pool(threads);
    std::atomic<int> ended{0};
    TaskGroup group(pool);
    group.run(SlowTask(ended));
    group.run([] { throw std::bad_alloc(); });
    group.run(SlowTask(ended));
    group.run([&group] {
      while (!group.failed()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      throw std::runtime_error("later");
    });
    EXPECT_THROW(group.wait(), std::bad_alloc) << threads << " threads";
    EXPECT_EQ(ended.load(), 2) << "no task ran on once wait had thrown";
    EXPECT_FALSE(group.failed()) << "taken by wait";
    group.run(SlowTask(ended));
    EXPECT_NO_THROW(group.wait()) << "a group serves again after a failure";
    EXPECT_FALSE(pool.takeFailure()) << "the group's failures are its own";
  }
}

TEST(TaskGroup, TheCallingThreadsFailureComesFirstWhenNoTaskFailedBefore) {
  WorkerPool pool(2);
  TaskGroup group(pool);
  std::atomic<int> ended{0};
  group.run(SlowTask(ended));
  group.fail(std::make_exception_ptr(std::runtime_error("calling thread")));
  EXPECT_TRUE(group.failed());
  group.run([] { throw std::bad_alloc(); });
  EXPECT_THROW(group.wait(), std::runtime_error);
  EXPECT_EQ(ended.load(), 1);
}

TEST(TaskGroup, AScopeLeftByAnExceptionWaitsForItsTasksFirst) {
  WorkerPool pool(4);
  std::atomic<int> ended{0};
  try {
    TaskGroup group(pool);
    for (int i = 0; i < 8; ++i) group.run(SlowTask(ended));
    throw std::runtime_error("the scope's own");
  } catch (const std::runtime_error&) {
    EXPECT_EQ(ended.load(), 8) << "a task still ran as the scope was left";
  }
}

TEST(DefaultWorkerCount, IsAtLeastOneAndNoMoreThanTheBoundOrTheMachinesProcessors) {
  // However the count is found, a run gets a worker, and never more than
  // the bound or than the processors there are to run them.
  const unsigned count = DefaultWorkerCount();
  EXPECT_GE(count, 1u);
  EXPECT_LE(count, kMostWorkers);
  const unsigned processors = std::thread::hardware_concurrency();
  if (processors > 0) {
    EXPECT_LE(count, processors);
  }
}

}  // namespace
}  // namespace deploycore
