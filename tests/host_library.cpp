/*
 * Resolves the two exports into typed pointers, one attempt per process; after a failed load both
 * stay null, which loaded() reports.
 */
#include "host_library.h"

#include "platform/dynamic_library.h"

namespace e2e {

HostLibrary::HostLibrary(const char* file) {
  platform::DynamicLibrary library;
  if (!library.load(file, _Error)) return;
  _Deployer = library.entry<DeployerEntry>("DEPLOYER");
  _SetPrinter = library.entry<SetPrinterEntry>("SETDEPLOYERPRINTER");
  if (_Deployer == nullptr) _Error = "no export DEPLOYER";
  // Overwrites the message about DEPLOYER, so when both exports are absent the error names this
  // one.
  if (_SetPrinter == nullptr) _Error = "no export SETDEPLOYERPRINTER";
}

const HostLibrary& HostLibrary::Get() {
  static const HostLibrary library(DEPLOYCORE_LIBRARY);
  return library;
}

}  // namespace e2e
