#pragma once

// A recording printer registered with the C interface, as a host registers
// its printer: for tests that publish through the C interface.

#include "deployer/c_interface.h"
#include "messages/recording_printer_test_support.h"
#include "platform/host_objects.h"

namespace deploycore {
namespace testing_support {

/// A RecordingPrinter that is the registered host printer (SETDEPLOYERPRINTER)
/// from its construction to its end.
class RegisteredPrinter : public RecordingPrinter {
 public:
  explicit RegisteredPrinter(PrinterLevels levels = {}) : RecordingPrinter(levels) {
    _Struct.context = this;
    _Struct.output = levels.out ? &Output : nullptr;
    _Struct.verbose = levels.verbose ? &Verbose : nullptr;
    _Struct.debug = levels.debug ? &Debug : nullptr;
    SETDEPLOYERPRINTER(&_Struct);
  }
  ~RegisteredPrinter() {
    if (SETDEPLOYERPRINTER(DEPLOYER_PRINTER_UNCHANGED) == &_Struct) SETDEPLOYERPRINTER(nullptr);
  }
  const DeployerHostPrinter* get() const { return &_Struct; }

 private:
  using Level = platform::HostPrinter::Level;
  static void Record(void* context, Level level, const char* text) {
    static_cast<RegisteredPrinter*>(context)->host()->print(level, text);
  }
  static void DEPLOYER_CALL Output(void* context, const char* text) {
    Record(context, Level::out, text);
  }
  static void DEPLOYER_CALL Verbose(void* context, const char* text) {
    Record(context, Level::verbose, text);
  }
  static void DEPLOYER_CALL Debug(void* context, const char* text) {
    Record(context, Level::debug, text);
  }

  DeployerHostPrinter _Struct{};
};

}  // namespace testing_support
}  // namespace deploycore
