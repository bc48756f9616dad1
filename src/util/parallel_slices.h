#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "util/worker_pool.h"

namespace deploycore {

/// A loop over the positions [0, count) shared by a pool of threads and the
/// calling thread, each taking the next block of positions as it gets free.
/// `run` returns once every position is done, and only then, however it
/// ends: what a block throws, on any thread, comes out of `run` once no block
/// runs any more (blocks not yet begun are dropped). For work that only reads what
/// every thread sees and writes its own results: the lookups of a phase,
/// whose messages then follow in order on the calling thread.
///
///   ParallelSlices slices(8);
///   slices.run(items.size(), [&](std::size_t first, std::size_t end) {
///     for (std::size_t i = first; i < end; ++i) results[i] = LookUp(items[i]);
///   });
class ParallelSlices {
 public:
  /// With `threads` of 1 or none, `run` runs everything on the calling thread.
  /// The helpers start with the first run that has work for them.
  explicit ParallelSlices(unsigned threads) : _Threads(threads) {}
  ParallelSlices(const ParallelSlices&) = delete;
  ParallelSlices& operator=(const ParallelSlices&) = delete;

  /// Calls `body(first, end)` for blocks of at most `block` positions that
  /// together cover [0, count) once each; rethrows the first exception of a
  /// block, after the other threads have left theirs.
  void run(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body,
           std::size_t block = kBlock);

 private:
  /// Enough positions per block that taking one costs nothing beside them.
  static constexpr std::size_t kBlock = 256;

  unsigned _Threads;
  std::optional<WorkerPool> _Pool;  ///< the helpers; the calling thread is one more
};

}  // namespace deploycore
