#include "util/worker_pool.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/processors.h"

namespace deploycore {

unsigned DefaultWorkerCount() {
  const unsigned usable = platform::UsableProcessorCount();
  const unsigned machine = std::thread::hardware_concurrency();
  // Copies wait in the kernel: on a few processors of a larger machine (a
  // taskset, a container's cpuset) twice as many workers keep them busy; a
  // first publish on 2 of 15 cores took 2.40 s with 2 workers, 2.18 s with 4.
  const unsigned wanted = usable > 0 && machine > usable ? std::min(2 * usable, machine) : usable;
  return std::clamp(wanted, 1u, kMostWorkers);
}

WorkerPool::WorkerPool(unsigned threads) {
  _Threads.reserve(threads);
  for (unsigned started = 0; started < threads; ++started) {
    try {
      _Threads.emplace_back([this] { _work(); });
    } catch (...) {
      break;  // no thread or no memory for one: the threads started so far do the work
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

void WorkerPool::submitAhead(std::function<void()> task) {
  if (_Threads.empty()) {
    task();
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    _Tasks.push_front(std::move(task));
  }
  _Wake.notify_one();
}

std::exception_ptr WorkerPool::takeFailure() {
  const std::lock_guard<std::mutex> lock(_Lock);
  return std::exchange(_Failure, nullptr);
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
    try {
      task();
    } catch (...) {
      // Past the end of a thread an exception ends the process, and the
      // process is the host's.
      const std::lock_guard<std::mutex> lock(_Lock);
      if (!_Failure) _Failure = std::current_exception();
    }
  }
}

TaskGroup::~TaskGroup() { _waitForAll(); }

void TaskGroup::run(std::function<void()> task) {
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    ++_Running;
  }
  try {
    _Pool.submit([this, task = std::move(task)] {
      try {
        task();
      } catch (...) {
        fail(std::current_exception());
      }
      // The last notice is given under the lock: the group may go as soon as
      // a waiting thread sees the count at zero.
      const std::lock_guard<std::mutex> lock(_Lock);
      if (--_Running == 0) _AllDone.notify_all();
    });
  } catch (...) {
    const std::lock_guard<std::mutex> lock(_Lock);
    --_Running;
    throw;
  }
}

void TaskGroup::fail(std::exception_ptr failure) {
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    if (!_Failure) _Failure = std::move(failure);
  }
  _Failed.store(true);
}

void TaskGroup::wait() {
  _waitForAll();
  std::exception_ptr failure;
  {
    const std::lock_guard<std::mutex> lock(_Lock);
    failure = std::exchange(_Failure, nullptr);
  }
  _Failed.store(false);
  if (failure) std::rethrow_exception(failure);
}

void TaskGroup::_waitForAll() {
  std::unique_lock<std::mutex> lock(_Lock);
  _AllDone.wait(lock, [this] { return _Running == 0; });
}

}  // namespace deploycore
