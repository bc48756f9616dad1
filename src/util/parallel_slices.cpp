/*
 * Splits the positions into blocks that the calling thread and the pool's helpers claim from one
 * shared counter until none is left. The helpers use locals of the call, so it waits for all of
 * them before it returns.
 */
#include "util/parallel_slices.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace deploycore {

void ParallelSlices::run(std::size_t count,
                         const std::function<void(std::size_t, std::size_t)>& body,
                         std::size_t block) {
  block = std::max<std::size_t>(block, 1);
  // Rounds up: 600 positions in blocks of 256 make 3 blocks, so at most 2 helpers join the caller.
  const std::size_t blocks = (count + block - 1) / block;
  if (blocks <= 1 || _Threads <= 1) {
    if (count > 0) body(0, count);
    return;
  }
  if (!_Pool) _Pool.emplace(_Threads - 1);
  const std::size_t helpers = std::min(_Pool->threadCount(), blocks - 1);
  if (helpers == 0) {
    body(0, count);
    return;
  }
  std::atomic<std::size_t> next{0};
  const auto takeBlocks = [&] {
    for (;;) {
      // Relaxed order is enough to give each block to one thread; the lock at the end makes the
      // helpers' results visible to the caller.
      const std::size_t first = next.fetch_add(block, std::memory_order_relaxed);
      if (first >= count) return;
      body(first, std::min(first + block, count));
    }
  };
  std::mutex lock;
  std::condition_variable allDone;
  std::size_t helping = helpers;
  for (std::size_t helper = 0; helper < helpers; ++helper) {
    _Pool->submit([&] {
      takeBlocks();
      // The last helper's notice is given under the lock: `run` may return,
      // and these locals go, as soon as it sees the count at zero.
      const std::lock_guard<std::mutex> guard(lock);
      if (--helping == 0) allDone.notify_one();
    });
  }
  takeBlocks();
  std::unique_lock<std::mutex> guard(lock);
  allDone.wait(guard, [&] { return helping == 0; });
}

}  // namespace deploycore
