#include "platform/processors.h"

#include <windows.h>

#include <bitset>
#include <thread>

namespace platform {

unsigned UsableProcessorCount() {
  // The process's mask covers its processor group, which holds every
  // processor a 32-bit process can run on.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0 && process != 0)
    return static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  return std::thread::hardware_concurrency();
}

}  // namespace platform
