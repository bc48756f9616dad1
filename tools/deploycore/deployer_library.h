#pragma once

#include <memory>
#include <string>

#include "deployer.h"

namespace deploycore::cli {

/// The deployment library as the command reaches it: its two entry points.
/// All the command's calls into the library go through this.
class DeployerLibrary {
 public:
  virtual ~DeployerLibrary() = default;
  virtual const DeployerClass* deployer() = 0;
  virtual const DeployerHostPrinter* setPrinter(const DeployerHostPrinter* printer) = 0;
};

/// The library linked into the command: the core's own C interface, in this
/// process (so that a file-system override of the command reaches it).
std::unique_ptr<DeployerLibrary> LinkedDeployerLibrary();

/// The library the way a host reaches it: on Windows the DLL
/// vantrel-software.qlm.deployment-core.dll beside the command, loaded with
/// LoadLibraryA and GetProcAddress; elsewhere the linked one. nullptr with
/// the reason in `error` when it cannot be loaded.
std::unique_ptr<DeployerLibrary> HostDeployerLibrary(std::string& error);

}  // namespace deploycore::cli
