#pragma once

#include <string>

#include "deployer.h"

namespace e2e {

/// The deployment library loaded the way a host loads it (LoadLibraryA and
/// GetProcAddress on Windows, dlopen and dlsym elsewhere), with its two entry
/// points. Loaded once per process and never unloaded, as a host keeps it.
class HostLibrary {
 public:
  using DeployerEntry = const DeployerClass*(DEPLOYER_CALL*)(void);
  using SetPrinterEntry = const DeployerHostPrinter*(DEPLOYER_CALL*)(const DeployerHostPrinter*);

  /// The library of this build (DEPLOYCORE_LIBRARY).
  static const HostLibrary& Get();

  bool loaded() const { return _Deployer != nullptr && _SetPrinter != nullptr; }
  /// Why loading failed; empty when it worked.
  const std::string& error() const { return _Error; }
  const DeployerClass* deployer() const { return _Deployer(); }
  const DeployerHostPrinter* setPrinter(const DeployerHostPrinter* printer) const {
    return _SetPrinter(printer);
  }

 private:
  explicit HostLibrary(const char* file);

  DeployerEntry _Deployer = nullptr;
  SetPrinterEntry _SetPrinter = nullptr;
  std::string _Error;
};

}  // namespace e2e
