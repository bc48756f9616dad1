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
class SharedRun {
 public:
  using Body = std::function<void(std::size_t, std::size_t)>;

  SharedRun(std::size_t count, std::size_t block) : _Count(count), _Block(block) {}

  /// Takes blocks until none is left or one failed; what a block throws is
  /// kept for the calling thread.
  void takeBlocks(const Body& body) {
    try {
      // Once a block failed, the rest is not begun.
      while (!_Failed.load()) {
        const std::size_t first = _Next.fetch_add(_Block, std::memory_order_relaxed);
        if (first >= _Count) return;
        body(first, std::min(first + _Block, _Count));
      }
    } catch (...) {
      fail(std::current_exception());
    }
  }
  /// A helper's share: nothing once the run is closed.
  void help(const Body& body) {
    {
      const std::lock_guard<std::mutex> guard(_Lock);
      if (_Closed) return;
      ++_Inside;
    }
    takeBlocks(body);
    // The last notice is given under the lock: the run may end as soon as
    // the calling thread sees no helper inside.
    const std::lock_guard<std::mutex> guard(_Lock);
    if (--_Inside == 0) _Idle.notify_all();
  }
  void fail(std::exception_ptr caught) {
    {
      const std::lock_guard<std::mutex> guard(_Lock);
      if (!_Failure) _Failure = std::move(caught);
    }
    _Failed.store(true);
  }
  /// Lets no more helpers begin, waits for those inside, and gives the
  /// first failure.
  std::exception_ptr close() {
    std::unique_lock<std::mutex> guard(_Lock);
    _Closed = true;
    _Idle.wait(guard, [this] { return _Inside == 0; });
    return _Failure;
  }

 private:
  const std::size_t _Count;
  const std::size_t _Block;
  std::atomic<std::size_t> _Next{0};
  std::atomic<bool> _Failed{false};
  std::mutex _Lock;
  std::condition_variable _Idle;
  std::size_t _Inside = 0;  ///< helpers taking blocks
  bool _Closed = false;     ///< no helper may begin any more
  std::exception_ptr _Failure;
};

}  // namespace

WorkerPool* ParallelSlices::pool() {
  if (_Workers <= 1) return nullptr;
  const std::lock_guard<std::mutex> guard(_Starting);
  if (!_Pool) _Pool = std::make_unique<WorkerPool>(_Workers);
  return _Pool->getThreadCount() > 0 ? _Pool.get() : nullptr;
}

void ParallelSlices::run(std::size_t count,
                         const std::function<void(std::size_t, std::size_t)>& body,
                         std::size_t block) {
  block = std::max<std::size_t>(block, 1);
  const std::size_t blocks = (count + block - 1) / block;
  WorkerPool* const threads = blocks <= 1 ? nullptr : pool();
  // The calling thread is one of the workers.
  const std::size_t helpers =
      threads == nullptr
          ? 0
          : std::min<std::size_t>({threads->getThreadCount(), _Workers - 1, blocks - 1});
  if (helpers == 0) {
    if (count > 0) body(0, count);
    return;
  }
  const auto shared = std::make_shared<SharedRun>(count, block);
  try {
    for (std::size_t helper = 0; helper < helpers; ++helper) {
      threads->submitAhead([shared, &body] { shared->help(body); });
    }
  } catch (...) {
    shared->fail(std::current_exception());
  }
  shared->takeBlocks(body);
  if (const std::exception_ptr failure = shared->close()) std::rethrow_exception(failure);
}

}  // namespace deploycore
