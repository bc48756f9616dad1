#pragma once

#include <memory>
#include <optional>
#include <ostream>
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

/// The library the way another host reaches it: the file `file` (the DLL, or
/// the shared library on POSIX), loaded with LoadLibraryA and GetProcAddress
/// (dlopen and dlsym on POSIX) and kept loaded for the life of the process.
/// nullptr with the reason in `error` when it cannot be loaded.
std::unique_ptr<DeployerLibrary> LoadedDeployerLibrary(const std::string& file, std::string& error);

/// The library a run goes through: the file `--library` names, loaded as a
/// host loads it, or else the core linked into the command. nullptr, after an
/// error line on `err`, when the named file cannot be loaded.
std::unique_ptr<DeployerLibrary> ChosenDeployerLibrary(
    const std::optional<std::string>& libraryFile, std::ostream& err);

}  // namespace deploycore::cli
