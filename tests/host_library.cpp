// The only file of the tests that talks to the operating system's loader.
#include "host_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace e2e {

namespace {

#if defined(_WIN32)
void* OpenLibrary(const char* file, std::string& error) {
  HMODULE module = LoadLibraryA(file);
  if (module == nullptr) error = "LoadLibraryA failed with " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}

template <typename Entry>
Entry FindEntry(void* library, const char* name, std::string& error) {
  FARPROC entry = GetProcAddress(static_cast<HMODULE>(library), name);
  if (entry == nullptr) error = std::string("no export ") + name;
  return reinterpret_cast<Entry>(reinterpret_cast<void*>(entry));
}
#else
void* OpenLibrary(const char* file, std::string& error) {
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) error = dlerror();
  return library;
}

template <typename Entry>
Entry FindEntry(void* library, const char* name, std::string& error) {
  void* entry = dlsym(library, name);
  if (entry == nullptr) error = std::string("no export ") + name;
  return reinterpret_cast<Entry>(entry);
}
#endif

}  // namespace

HostLibrary::HostLibrary(const char* file) {
  void* library = OpenLibrary(file, _Error);
  if (library == nullptr) return;
  _Deployer = FindEntry<DeployerEntry>(library, "DEPLOYER", _Error);
  _SetPrinter = FindEntry<SetPrinterEntry>(library, "SETDEPLOYERPRINTER", _Error);
}

const HostLibrary& HostLibrary::Get() {
  static const HostLibrary library(DEPLOYCORE_LIBRARY);
  return library;
}

}  // namespace e2e
