#include "platform/memory.h"

namespace platform {

// Windows backs a committed page when it is first touched, and offers no call
// that does it ahead for a process's own heap: the first write does it.
void PrepareMemory(void*, std::size_t) {}

}  // namespace platform
