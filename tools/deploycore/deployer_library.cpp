/*
 * Gives the command two interchangeable ways to reach the deployment core behind one interface.
 * One calls the entry points bound at link time, the other calls through function pointers looked
 * up by name in a loaded file. ChosenDeployerLibrary picks between them by whether a file was
 * named. The caller owns the returned object, or gets null once the reason has been written out.
 */
#include "deployer_library.h"

#include "platform/dynamic_library.h"

namespace deploycore::cli {

namespace {

class LinkedLibrary final : public DeployerLibrary {
 public:
  const DeployerClass* deployer() override { return DEPLOYER(); }
  const DeployerHostPrinter* setPrinter(const DeployerHostPrinter* printer) override {
    return SETDEPLOYERPRINTER(printer);
  }
};

using DeployerEntry = const DeployerClass*(DEPLOYER_CALL*)(void);
using SetPrinterEntry = const DeployerHostPrinter*(DEPLOYER_CALL*)(const DeployerHostPrinter*);

/// A library loaded from a file, by its two entry points.
class LoadedLibrary final : public DeployerLibrary {
 public:
  LoadedLibrary(DeployerEntry deployerEntry, SetPrinterEntry setPrinterEntry)
      : _Deployer(deployerEntry), _SetPrinter(setPrinterEntry) {}
  const DeployerClass* deployer() override { return _Deployer(); }
  const DeployerHostPrinter* setPrinter(const DeployerHostPrinter* printer) override {
    return _SetPrinter(printer);
  }

 private:
  // Neither pointer is null: LoadedDeployerLibrary checks both before it builds this object, and
  // the calls above do not check again.
  DeployerEntry _Deployer;
  SetPrinterEntry _SetPrinter;
};

}  // namespace

std::unique_ptr<DeployerLibrary> LinkedDeployerLibrary() {
  return std::make_unique<LinkedLibrary>();
}

std::unique_ptr<DeployerLibrary> LoadedDeployerLibrary(const std::string& file,
                                                       std::string& error) {
  // This object is local, while the pointers taken from it live on in the returned LoadedLibrary,
  // so they depend on the file staying loaded after `module` is gone.
  platform::DynamicLibrary module;
  std::string reason;
  if (!module.load(file, reason)) {
    error = file + " can not be loaded (" + reason + ")";
    return nullptr;
  }
  const auto deployerEntry = module.entry<DeployerEntry>("DEPLOYER");
  const auto setPrinterEntry = module.entry<SetPrinterEntry>("SETDEPLOYERPRINTER");
  // One missing entry point is enough to refuse the file, so a LoadedLibrary can serve both calls.
  if (deployerEntry == nullptr || setPrinterEntry == nullptr) {
    error = file + " does not export DEPLOYER and SETDEPLOYERPRINTER";
    return nullptr;
  }
  return std::make_unique<LoadedLibrary>(deployerEntry, setPrinterEntry);
}

std::unique_ptr<DeployerLibrary> ChosenDeployerLibrary(
    const std::optional<std::string>& libraryFile, std::ostream& err) {
  if (!libraryFile) return LinkedDeployerLibrary();
  std::string error;
  std::unique_ptr<DeployerLibrary> library = LoadedDeployerLibrary(*libraryFile, error);
  if (!library) err << "deploycore: error: " << error << "\n";
  return library;
}

}  // namespace deploycore::cli
