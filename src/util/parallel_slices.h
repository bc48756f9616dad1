#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "util/worker_pool.h"

namespace deploycore {

/// The threads of one run, made once and shared by all its phases, and a
/// loop over the positions [0, count) shared by them and the calling thread,
/// each taking the next block of positions as it gets free. `run` returns
/// once every position is done, and only then, however it ends: what a block
/// throws, on any thread, comes out of `run` once no block runs any more
/// (blocks not yet begun are dropped). For work that only reads what every
/// thread sees and writes its own results: the lookups of a phase, whose
/// messages then follow in order on the calling thread. Work of another
/// kind (the copies, the folder walks) takes the threads through `pool`.
///
///   ParallelSlices slices(8);
///   slices.run(items.size(), [&](std::size_t first, std::size_t end) {
///     for (std::size_t i = first; i < end; ++i) results[i] = LookUp(items[i]);
///   });
class ParallelSlices {
 public:
  /// With `workers` of 1 or none, `run` runs everything on the calling thread
  /// and there is no pool. The threads start with the first run or `pool`
  /// that has work for them, and end with this object.
  explicit ParallelSlices(unsigned workers) : _Workers(workers) {}
  ParallelSlices(const ParallelSlices&) = delete;
  ParallelSlices& operator=(const ParallelSlices&) = delete;

  /// Calls `body(first, end)` for blocks of at most `block` positions that
  /// together cover [0, count) once each; rethrows the first exception of a
  /// block, after the other threads have left theirs. A helper that has not
  /// begun by the time the calling thread has taken the last block (its
  /// thread busy with other work of the pool) is not waited for: a run may
  /// come from anywhere, a thread of the pool included, and never waits for
  /// work queued behind its own.
  void run(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body,
           std::size_t block = kBlock);

  /// The number of threads the run may use at once, the calling one included.
  unsigned getWorkers() const { return _Workers; }
  /// The pool of `workers` threads, for work that the calling thread hands
  /// out and then waits for (see TaskGroup); nullptr with one worker or none.
  WorkerPool* pool();

 private:
  /// Enough positions per block that taking one costs nothing beside them.
  static constexpr std::size_t kBlock = 256;

  unsigned _Workers;
  std::mutex _Starting;
  std::unique_ptr<WorkerPool> _Pool;  ///< made on first use
};

/// `executor->run(count, body)` where there is an executor, and `body(0,
/// count)` on the calling thread where there is none (work that may not be
/// spread, as over a file system that takes calls from one thread only).
/// `block` as `run` takes it (0: run's own).
inline void RunSlices(ParallelSlices* executor, std::size_t count,
                      const std::function<void(std::size_t, std::size_t)>& body,
                      std::size_t block = 0) {
  if (executor != nullptr) {
    if (block == 0) {
      executor->run(count, body);
    } else {
      executor->run(count, body, block);
    }
  } else if (count > 0) {
    body(0, count);
  }
}

}  // namespace deploycore
