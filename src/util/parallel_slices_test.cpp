/*
 * Runs ParallelSlices over ranges of positions with bodies that record how often, on which thread
 * and beside how many others they ran. One atomic counter per position shows that a range is
 * covered exactly once, and BusyBlocks shows whether a helper is still in a block when run ends.
 * Some bodies wait for another thread first, so that a helper really takes part before the checks
 * are made. The last tests take the pool directly, to fill its threads with other work or to see
 * that it is made once.
 */
#include "util/parallel_slices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace deploycore {
namespace {

TEST(ParallelSlices, CoversEveryPositionOnceWhateverTheCountBlockAndThreads) {
  struct Case {
    unsigned threads;
    std::size_t count;
    std::size_t block;
  };
  // The cases cover the edges: count 0 never calls the body, 255 fits in one block, 257 splits
  // into 256 and 1, and a block of 0 is taken as 1, so 5 positions make five blocks.
  const Case cases[] = {{1, 1000, 7},  {4, 0, 256},   {4, 1, 256}, {4, 255, 256},
                        {4, 257, 256}, {8, 10000, 1}, {8, 5, 0},   {16, 100000, 256}};
  for (const Case& c : cases) {
    ParallelSlices slices(c.threads);
    std::vector<std::atomic<int>> seen(c.count);
    std::atomic<std::size_t> largest{0};
    slices.run(
        c.count,
        [&](std::size_t first, std::size_t end) {
          // A failed ASSERT leaves only this call of the body; the positions it skipped then show
          // up in the counts below.
          ASSERT_LT(first, end);
          ASSERT_LE(end, c.count);
          std::size_t size = end - first;
          // Raises the shared maximum without a lock. A failed exchange reloads `was`, and the
          // loop ends once the stored value is at least `size`.
          for (std::size_t was = largest.load();
               size > was && !largest.compare_exchange_weak(was, size);) {
          }
          for (std::size_t i = first; i < end; ++i) ++seen[i];
        },
        c.block);
    for (std::size_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(seen[i].load(), 1) << "position " << i << " of " << c.count;
    }
    // With one thread the whole range comes as a single block, here 1000 positions despite a block
    // of 7, so the limit does not apply.
    if (c.threads > 1) {
      EXPECT_LE(largest.load(), std::max<std::size_t>(c.block, 1));
    }
  }
}

TEST(ParallelSlices, SharesTheWorkWithHelpersAndRunsAlikeTimeAfterTime) {
  ParallelSlices slices(4);
  std::mutex lock;
  std::set<std::thread::id> threads;
  const std::thread::id caller = std::this_thread::get_id();
  for (int round = 0; round < 50; ++round) {
    std::vector<int> doubled(4096);
    // 4096 positions in blocks of 64 make 64 blocks, shared by the calling thread and at most
    // three helpers.
    slices.run(
        doubled.size(),
        [&](std::size_t first, std::size_t end) {
          {
            const std::lock_guard<std::mutex> guard(lock);
            threads.insert(std::this_thread::get_id());
          }
          // Blocks do not overlap, so each element has one writer and needs no lock.
          for (std::size_t i = first; i < end; ++i) doubled[i] = static_cast<int>(2 * i);
          // Long enough that the helpers get blocks too.
          std::this_thread::sleep_for(std::chrono::microseconds(50));
          // In the first round the calling thread holds on (for at most ten
          // seconds) until a helper has taken a block: a loaded machine, or
          // an emulator that starts threads slowly, may otherwise leave every
          // block to it.
          if (round != 0 || std::this_thread::get_id() != caller) return;
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (std::chrono::steady_clock::now() < deadline) {
            {
              const std::lock_guard<std::mutex> guard(lock);
              // A second id means that a helper has entered a block. The lock is released before
              // the sleep below, or no helper could add its id.
              if (threads.size() > 1) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        },
        64);
    for (std::size_t i = 0; i < doubled.size(); ++i) ASSERT_EQ(doubled[i], static_cast<int>(2 * i));
  }
  // The same pool serves every round.
  EXPECT_GT(threads.size(), 1u);
}

TEST(ParallelSlices, WithOneThreadRunsTheWholeRangeOnTheCallingThread) {
  ParallelSlices slices(1);
  std::thread::id ranOn;
  // Plain variables are enough, as the body runs on this thread only. The default block of 256
  // would split 1000 into four, but without helpers run makes one call.
  std::size_t calls = 0;
  slices.run(1000, [&](std::size_t first, std::size_t end) {
    ranOn = std::this_thread::get_id();
    ++calls;
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(end, 1000u);
  });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(calls, 1u);
}

/// Blocks that count how many threads are inside one, and sleep there long
/// enough for every thread to take some.
struct BusyBlocks {
  std::atomic<int> inside{0};
  // Never goes down, unlike `inside`, so it tells how many blocks were begun in all.
  std::atomic<int> begun{0};

  void enter() {
    ++inside;
    ++begun;
  }
  void leave() {
    // Sleeps while still counted as inside, so a run that returned too early would be caught with
    // a count above 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    --inside;
  }
};

TEST(ParallelSlices, WhatTheCallingThreadsBlockThrowsComesOutOnceNoHelperIsInABlock) {
  ParallelSlices slices(4);
  const std::thread::id caller = std::this_thread::get_id();
  BusyBlocks blocks;
  std::atomic<bool> helperBegan{false};
  try {
    slices.run(
        4000,
        [&](std::size_t, std::size_t) {
          blocks.enter();
          if (std::this_thread::get_id() != caller) {
            helperBegan = true;
            blocks.leave();
            return;
          }
          // The calling thread fails once a helper is busy beside it.
          while (!helperBegan) std::this_thread::yield();
          // Counted out by hand before the throw, as `leave` is not reached; otherwise `inside`
          // would stay at 1 whatever the helpers did.
          --blocks.inside;
          throw std::runtime_error("calling thread");
        },
        1);
    ADD_FAILURE() << "run returned";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "calling thread");
    EXPECT_EQ(blocks.inside.load(), 0) << "a helper was still in a block";
    // Each thread looks at the failure flag before taking its next block, so only blocks already
    // taken are still carried out.
    EXPECT_LT(blocks.begun.load(), 4000) << "the blocks after the failure are dropped";
  }
}

TEST(ParallelSlices, WhatAHelpersBlockThrowsComesOutOfRunOnTheCallingThread) {
  for (const bool outOfMemory : {true, false}) {
    ParallelSlices slices(4);
    const std::thread::id caller = std::this_thread::get_id();
    BusyBlocks blocks;
    std::atomic<bool> thrown{false};
    const auto body = [&](std::size_t, std::size_t) {
      blocks.enter();
      // The exchange returns false once only, so exactly one helper block throws; the calling
      // thread never does.
      if (std::this_thread::get_id() != caller && !thrown.exchange(true)) {
        --blocks.inside;
        if (outOfMemory) throw std::bad_alloc();
        throw std::runtime_error("helper");
      }
      blocks.leave();
    };
    if (outOfMemory) {
      EXPECT_THROW(slices.run(4000, body, 1), std::bad_alloc);
    } else {
      EXPECT_THROW(slices.run(4000, body, 1), std::runtime_error);
    }
    EXPECT_EQ(blocks.inside.load(), 0);
    // The pool is whole again: a run after a failure covers every position.
    std::vector<std::atomic<int>> seen(1000);
    // Uses the same object after the failure. The failure flag belongs to a single run, so this
    // one starts clear and its 125 blocks are all taken.
    slices.run(
        seen.size(),
        [&](std::size_t first, std::size_t end) {
          for (std::size_t i = first; i < end; ++i) ++seen[i];
        },
        8);
    for (const std::atomic<int>& times : seen) ASSERT_EQ(times.load(), 1);
  }
}

TEST(ParallelSlices, ARunWhoseHelpersFindEveryThreadBusyIsDoneByTheCallingThread) {
  // Every thread of the pool waits until the run has returned: a run that
  // waited for the helpers it queued would never return. From the calling
  // thread and from a thread of the pool itself (a run nested in pool work).
  for (const bool fromThePool : {false, true}) {
    SCOPED_TRACE(fromThePool ? "from a thread of the pool" : "from the calling thread");
    ParallelSlices slices(3);
    WorkerPool* pool = slices.pool();
    ASSERT_NE(pool, nullptr);
    std::mutex lock;
    std::condition_variable released;
    bool runReturned = false;
    std::atomic<int> busy{0};
    TaskGroup holders(*pool);
    const auto hold = [&] {
      // Counted before waiting, so the test can tell when the holding tasks have taken their
      // threads.
      ++busy;
      std::unique_lock<std::mutex> guard(lock);
      released.wait(guard, [&] { return runReturned; });
    };
    std::vector<std::atomic<int>> seen(5000);
    const auto runAll = [&] {
      // 5000 positions in blocks of 16 make 313 blocks, and two helpers are queued behind the held
      // threads.
      slices.run(
          seen.size(),
          [&](std::size_t first, std::size_t end) {
            for (std::size_t i = first; i < end; ++i) ++seen[i];
          },
          16);
      {
        const std::lock_guard<std::mutex> guard(lock);
        // Set only after run has returned, and the holding tasks wait for it, so a run that waited
        // for its queued helpers would block for ever.
        runReturned = true;
      }
      released.notify_all();
    };
    const auto threads = static_cast<int>(pool->getThreadCount());
    // From the pool, two holding tasks and the run itself fill the three threads; from the calling
    // thread, all three are held.
    for (int held = fromThePool ? 1 : 0; held < threads; ++held) holders.run(hold);
    if (fromThePool) holders.run(runAll);
    while (busy.load() < threads - (fromThePool ? 1 : 0)) std::this_thread::yield();
    if (!fromThePool) runAll();
    // A helper that gets its thread only now finds its run closed and does not touch the body,
    // which no longer exists.
    holders.wait();
    for (const std::atomic<int>& times : seen) ASSERT_EQ(times.load(), 1);
  }
}

TEST(ParallelSlices, ItsPoolIsMadeOnceAndOnlyWithMoreThanOneWorker) {
  ParallelSlices alone(1);
  EXPECT_EQ(alone.pool(), nullptr);
  ParallelSlices slices(4);
  WorkerPool* pool = slices.pool();
  ASSERT_NE(pool, nullptr);
  // The pool has all four threads, though a run uses at most three as helpers beside the calling
  // thread.
  EXPECT_EQ(pool->getThreadCount(), 4u);
  slices.run(
      10000, [](std::size_t, std::size_t) {}, 1);
  EXPECT_EQ(slices.pool(), pool);
}

}  // namespace
}  // namespace deploycore
