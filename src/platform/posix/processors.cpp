#include "platform/processors.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <thread>

namespace platform {

unsigned UsableProcessorCount() {
#if defined(__linux__)
  // A fixed set covers the 1,024 processors of glibc's mask; a kernel with a
  // larger one refuses it, and the system's count stands.
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
    const int allowed = CPU_COUNT(&mask);
    if (allowed > 0) return static_cast<unsigned>(allowed);
  }
#endif
  return std::thread::hardware_concurrency();
}

}  // namespace platform
