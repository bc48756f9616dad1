#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace deploycore {

/// The threads a run uses unless told otherwise: one per core the process may
/// run on (its affinity mask), at least one and at most `kMostWorkers`.
unsigned DefaultWorkerCount();
/// Beyond this many threads the disk, not the cores, sets the pace.
inline constexpr unsigned kMostWorkers = 16;

/// A fixed set of threads that run the tasks handed to them, first handed
/// first started. Tasks may hand in further tasks. The destructor runs every
/// task handed in so far, then ends the threads. An exception a task lets out
/// never ends the process: the pool keeps the first one (see takeFailure) and
/// goes on. Work that must learn of its failures, and be waited for however
/// its scope is left, goes through a TaskGroup.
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

  /// Without threads the task runs here, and what it throws goes to the caller.
  void submit(std::function<void()> task);
  /// The same, but the task starts before every task still waiting: a
  /// parallel loop's helpers that the calling thread is about to wait for
  /// go before a queue of copies.
  void submitAhead(std::function<void()> task);
  /// The number of threads that run the tasks (0: the calling thread does).
  std::size_t getThreadCount() const { return _Threads.size(); }
  /// The first exception a task let out on a thread of the pool since the
  /// last call; empty when none did.
  std::exception_ptr takeFailure();

 private:
  void _work();

  std::mutex _Lock;
  std::condition_variable _Wake;
  std::deque<std::function<void()>> _Tasks;
  bool _Stopping = false;
  std::exception_ptr _Failure;
  std::vector<std::thread> _Threads;
};

/// Tasks handed to a pool as one piece of work: `wait` returns once every one
/// of them has ended and hands the first exception any of them threw to the
/// caller. The destructor waits as well, so no task outlives what it refers
/// to, whichever way the scope is left; declare the group after the data its
/// tasks use.
///
///   TaskGroup group(pool);
///   group.run([&] { ... });
///   group.wait();  // rethrows what a task threw
class TaskGroup {
 public:
  explicit TaskGroup(WorkerPool& pool) : _Pool(pool) {}
  /// Waits for the tasks; an exception not taken by `wait` is dropped.
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  /// Hands `task` to the pool. What it throws is kept for `wait`. When the
  /// task cannot be handed in (no memory), that exception goes to the caller
  /// and the tasks handed in before it still run.
  void run(std::function<void()> task);
  /// Keeps `failure` for `wait` unless a task failed first: the calling
  /// thread's own share of the work fails this way.
  void fail(std::exception_ptr failure);
  /// True once a task failed (or `fail` was called) since the last `wait`;
  /// the other tasks may then stop early, their work being for nothing.
  bool failed() const { return _Failed.load(); }
  /// Waits for every task handed in, then rethrows the first failure.
  void wait();

 private:
  void _waitForAll();

  WorkerPool& _Pool;
  std::mutex _Lock;
  std::condition_variable _AllDone;
  std::size_t _Running = 0;
  std::exception_ptr _Failure;
  std::atomic<bool> _Failed{false};
};

}  // namespace deploycore
