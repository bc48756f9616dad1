#include "util/parallel_slices.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>

namespace deploycore {

namespace {

/// What the calling thread and its helpers share for one run. The helpers
/// hold it by a shared pointer: a helper that begins after the run ended
/// finds it closed and touches nothing else.
struct SharedRun {
  std::mutex lock;
  std::condition_variable idle;
  std::size_t inside = 0;  ///< helpers taking blocks
  bool closed = false;     ///< no helper may begin any more
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  std::atomic<std::size_t> next{0};

  void fail(std::exception_ptr caught) {
    {
      const std::lock_guard<std::mutex> guard(lock);
      if (!failure) failure = std::move(caught);
    }
    failed.store(true);
  }
};

}  // namespace

WorkerPool* ParallelSlices::pool() {
  if (_Workers <= 1) return nullptr;
  const std::lock_guard<std::mutex> guard(_Starting);
  if (!_Pool) _Pool = std::make_unique<WorkerPool>(_Workers);
  return _Pool->threadCount() > 0 ? _Pool.get() : nullptr;
}

void ParallelSlices::run(std::size_t count,
                         const std::function<void(std::size_t, std::size_t)>& body,
                         std::size_t block) {
  block = std::max<std::size_t>(block, 1);
  const std::size_t blocks = (count + block - 1) / block;
  if (blocks <= 1 || _Workers <= 1) {
    if (count > 0) body(0, count);
    return;
  }
  WorkerPool* const threads = pool();
  // The calling thread is one of the workers.
  const std::size_t helpers =
      threads == nullptr
          ? 0
          : std::min<std::size_t>({threads->threadCount(), _Workers - 1, blocks - 1});
  if (helpers == 0) {
    body(0, count);
    return;
  }
  const auto shared = std::make_shared<SharedRun>();
  const auto takeBlocks = [&body, count, block](SharedRun& state) {
    // Once a block failed, the rest is not begun.
    while (!state.failed.load()) {
      const std::size_t first = state.next.fetch_add(block, std::memory_order_relaxed);
      if (first >= count) return;
      body(first, std::min(first + block, count));
    }
  };
  const auto help = [shared, &takeBlocks] {
    {
      const std::lock_guard<std::mutex> guard(shared->lock);
      if (shared->closed) return;
      ++shared->inside;
    }
    try {
      takeBlocks(*shared);
    } catch (...) {
      shared->fail(std::current_exception());
    }
    // The last notice is given under the lock: the run may end as soon as
    // the calling thread sees no helper inside.
    const std::lock_guard<std::mutex> guard(shared->lock);
    if (--shared->inside == 0) shared->idle.notify_all();
  };
  try {
    for (std::size_t helper = 0; helper < helpers; ++helper) threads->submitAhead(help);
    takeBlocks(*shared);
  } catch (...) {
    shared->fail(std::current_exception());
  }
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> guard(shared->lock);
    shared->closed = true;
    shared->idle.wait(guard, [&] { return shared->inside == 0; });
    failure = shared->failure;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace deploycore
