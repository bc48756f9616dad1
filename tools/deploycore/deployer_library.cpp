#include "deployer_library.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace deploycore::cli {

namespace {

class LinkedLibrary final : public DeployerLibrary {
 public:
  const DeployerClass* deployer() override { return DEPLOYER(); }
  const DeployerHostPrinter* setPrinter(const DeployerHostPrinter* printer) override {
    return SETDEPLOYERPRINTER(printer);
  }
};

#if defined(_WIN32)
constexpr const char* kLibraryFile = "vantrel-software.qlm.deployment-core.dll";

using DeployerEntry = const DeployerClass*(DEPLOYER_CALL*)(void);
using SetPrinterEntry = const DeployerHostPrinter*(DEPLOYER_CALL*)(const DeployerHostPrinter*);

/// The DLL, loaded by its full path beside the command and kept loaded for
/// the life of the process, as a host keeps it.
class LoadedLibrary final : public DeployerLibrary {
 public:
  LoadedLibrary(DeployerEntry deployerEntry, SetPrinterEntry setPrinterEntry)
      : _Deployer(deployerEntry), _SetPrinter(setPrinterEntry) {}
  const DeployerClass* deployer() override { return _Deployer(); }
  const DeployerHostPrinter* setPrinter(const DeployerHostPrinter* printer) override {
    return _SetPrinter(printer);
  }

 private:
  DeployerEntry _Deployer;
  SetPrinterEntry _SetPrinter;
};

std::string FolderOfThisProgram() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  std::string path(buffer, length);
  const std::size_t split = path.find_last_of("\\/");
  return split == std::string::npos ? std::string() : path.substr(0, split + 1);
}

template <typename Entry>
Entry EntryOf(HMODULE module, const char* name) {
  return reinterpret_cast<Entry>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}
#endif

}  // namespace

std::unique_ptr<DeployerLibrary> LinkedDeployerLibrary() {
  return std::make_unique<LinkedLibrary>();
}

std::unique_ptr<DeployerLibrary> HostDeployerLibrary(std::string& error) {
#if defined(_WIN32)
  const std::string file = FolderOfThisProgram() + kLibraryFile;
  HMODULE module = ::LoadLibraryA(file.c_str());
  if (module == nullptr) {
    error = file + " can not be loaded (error " + std::to_string(::GetLastError()) + ")";
    return nullptr;
  }
  const auto deployerEntry = EntryOf<DeployerEntry>(module, "DEPLOYER");
  const auto setPrinterEntry = EntryOf<SetPrinterEntry>(module, "SETDEPLOYERPRINTER");
  if (deployerEntry == nullptr || setPrinterEntry == nullptr) {
    error = file + " does not export DEPLOYER and SETDEPLOYERPRINTER";
    return nullptr;
  }
  return std::make_unique<LoadedLibrary>(deployerEntry, setPrinterEntry);
#else
  (void)error;
  return LinkedDeployerLibrary();
#endif
}

}  // namespace deploycore::cli
