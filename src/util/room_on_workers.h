#pragma once

#include <cstddef>
#include <vector>

#include "platform/memory.h"
#include "util/parallel_slices.h"

namespace deploycore {

/// Reserves room for `count` items in `items` and has the threads of `slices`
/// give the new room its memory, a stretch each: the calling thread, which
/// then fills the list in order, does not stop at every page it touches first
/// (on a busy machine each such stop costs tens of microseconds). Without
/// slices, or for a small list, it is a plain reserve.
template <typename T, typename Allocator>
void ReserveOnWorkers(std::vector<T, Allocator>& items, std::size_t count, ParallelSlices* slices) {
  constexpr std::size_t kStretch = std::size_t{256} << 10;
  items.reserve(count);
  const std::size_t bytes = (items.capacity() - items.size()) * sizeof(T);
  if (slices == nullptr || bytes < 4 * kStretch) return;
  char* const room = reinterpret_cast<char*>(items.data() + items.size());
  slices->run(
      bytes,
      [&](std::size_t first, std::size_t end) {
        platform::PrepareMemory(room + first, end - first);
      },
      kStretch);
}

}  // namespace deploycore
