#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace deploycore {

/// The threads a run uses unless told otherwise: one per core the system
/// reports, at least one and at most `kMostWorkers`.
unsigned DefaultWorkerCount();
/// Beyond this many threads the disk, not the cores, sets the pace.
inline constexpr unsigned kMostWorkers = 16;

/// A fixed set of threads that run the tasks handed to them, first handed
/// first started. Tasks may hand in further tasks. The destructor runs every
/// task handed in so far, then ends the threads.
///
///   WorkerPool pool(4);
///   pool.submit([&] { ... });
class WorkerPool {
 public:
  /// Starts up to `threads` threads; with none (or none the system grants)
  /// `submit` runs each task at once on the calling thread.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> task);
  /// The number of threads that run the tasks (0: the calling thread does).
  std::size_t threadCount() const { return _Threads.size(); }

 private:
  void _work();

  std::mutex _Lock;
  std::condition_variable _Wake;
  std::deque<std::function<void()>> _Tasks;
  bool _Stopping = false;
  std::vector<std::thread> _Threads;
};

}  // namespace deploycore
