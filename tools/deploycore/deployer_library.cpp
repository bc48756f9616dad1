#include "deployer_library.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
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
  DeployerEntry _Deployer;
  SetPrinterEntry _SetPrinter;
};

#if defined(_WIN32)
using Module = HMODULE;

Module Load(const std::string& file, std::string& error) {
  HMODULE module = ::LoadLibraryA(file.c_str());
  if (module == nullptr) {
    error = file + " can not be loaded (error " + std::to_string(::GetLastError()) + ")";
  }
  return module;
}

template <typename Entry>
Entry EntryOf(Module module, const char* name) {
  return reinterpret_cast<Entry>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}
#else
using Module = void*;

Module Load(const std::string& file, std::string& error) {
  void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = ::dlerror();
    error = file + " can not be loaded (" + (reason ? reason : "unknown reason") + ")";
  }
  return module;
}

template <typename Entry>
Entry EntryOf(Module module, const char* name) {
  return reinterpret_cast<Entry>(::dlsym(module, name));
}
#endif

}  // namespace

std::unique_ptr<DeployerLibrary> LinkedDeployerLibrary() {
  return std::make_unique<LinkedLibrary>();
}

std::unique_ptr<DeployerLibrary> LoadedDeployerLibrary(const std::string& file,
                                                       std::string& error) {
  const Module module = Load(file, error);
  if (module == nullptr) return nullptr;
  const auto deployerEntry = EntryOf<DeployerEntry>(module, "DEPLOYER");
  const auto setPrinterEntry = EntryOf<SetPrinterEntry>(module, "SETDEPLOYERPRINTER");
  if (deployerEntry == nullptr || setPrinterEntry == nullptr) {
    error = file + " does not export DEPLOYER and SETDEPLOYERPRINTER";
    return nullptr;
  }
  return std::make_unique<LoadedLibrary>(deployerEntry, setPrinterEntry);
}

}  // namespace deploycore::cli
