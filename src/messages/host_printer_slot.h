#pragma once

#include <memory>

#include "platform/host_objects.h"

namespace deploycore {

/// The process-wide slot of the printer the host registered (empty while none
/// is). A printer made from the slot keeps the one it found there.
std::shared_ptr<platform::HostPrinter> GetHostPrinter();
void SetHostPrinter(std::shared_ptr<platform::HostPrinter> printer);

}  // namespace deploycore
