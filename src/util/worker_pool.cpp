/*
 * Runs queued tasks on a fixed set of threads. submit adds a task to the shared queue under the
 * lock and wakes one thread; each thread loops in _work until the destructor has set the stop flag
 * and the queue is empty.
 */
#include "util/worker_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace deploycore {

unsigned DefaultWorkerCount() {
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
}

WorkerPool::WorkerPool(unsigned threads) {
  _Threads.reserve(threads);
  for (unsigned started = 0; started < threads; ++started) {
    try {
      _Threads.emplace_back([this] { _work(); });
    } catch (const std::system_error&) {
      break;  // the threads started so far do the work
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    _Stopping = true;
  }
  _Wake.notify_all();
  for (std::thread& thread : _Threads) thread.join();
}

void WorkerPool::submit(std::function<void()> task) {
  if (_Threads.empty()) {
    task();
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    _Tasks.push_back(std::move(task));
  }
  _Wake.notify_one();
}

void WorkerPool::_work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(_Lock);
      _Wake.wait(lock, [this] { return _Stopping || !_Tasks.empty(); });
      if (_Tasks.empty()) return;  // stopping, and nothing is left to run
      task = std::move(_Tasks.front());
      _Tasks.pop_front();
    }
    // Called after the lock is released, so that tasks run side by side and can call submit
    // themselves.
    task();
  }
}

}  // namespace deploycore
