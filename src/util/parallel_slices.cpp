#include "util/parallel_slices.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace deploycore {

void ParallelSlices::run(std::size_t count,
                         const std::function<void(std::size_t, std::size_t)>& body,
                         std::size_t block) {
  block = std::max<std::size_t>(block, 1);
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
  // After the locals the helpers use: it waits for them however `run` ends.
  TaskGroup group(*_Pool);
  const auto takeBlocks = [&] {
    // Once a block failed, the rest is not begun.
    while (!group.failed()) {
      const std::size_t first = next.fetch_add(block, std::memory_order_relaxed);
      if (first >= count) return;
      body(first, std::min(first + block, count));
    }
  };
  try {
    for (std::size_t helper = 0; helper < helpers; ++helper) group.run(takeBlocks);
    takeBlocks();
  } catch (...) {
    group.fail(std::current_exception());
  }
  group.wait();
}

}  // namespace deploycore
