#include "messages/host_printer_slot.h"

namespace deploycore {

namespace {
const DeployerHostPrinter* g_HostPrinter = nullptr;
}

const DeployerHostPrinter* GetHostPrinter() { return g_HostPrinter; }

void SetHostPrinter(const DeployerHostPrinter* printer) { g_HostPrinter = printer; }

}  // namespace deploycore
