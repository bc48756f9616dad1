/*
 * Keeps one shared printer for the whole process in a function-local static, created empty on
 * first use and replaced by each set.
 */
#include "messages/host_printer_slot.h"

#include <utility>

namespace deploycore {

namespace {
std::shared_ptr<platform::HostPrinter>& Slot() {
  static std::shared_ptr<platform::HostPrinter> registered;
  return registered;
}
}  // namespace

std::shared_ptr<platform::HostPrinter> GetHostPrinter() { return Slot(); }

void SetHostPrinter(std::shared_ptr<platform::HostPrinter> printer) { Slot() = std::move(printer); }

}  // namespace deploycore
