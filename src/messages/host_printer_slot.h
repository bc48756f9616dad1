#pragma once

#include "deployer.h"

namespace deploycore {

/// The process-wide slot of the printer the host registered (nullptr while none
/// is). The library keeps the host's pointer, never a copy of the struct.
const DeployerHostPrinter* GetHostPrinter();
void SetHostPrinter(const DeployerHostPrinter* printer);

}  // namespace deploycore
