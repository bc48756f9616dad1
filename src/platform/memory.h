#pragma once

#include <cstddef>

namespace platform {

/// Gives the whole pages inside [begin, begin + bytes) their memory now,
/// without changing what they hold, so that the thread that fills them later
/// does not stop at each page it touches first. Threads may prepare parts of
/// one block at once. Where the system cannot, nothing happens.
void PrepareMemory(void* begin, std::size_t bytes);

}  // namespace platform
