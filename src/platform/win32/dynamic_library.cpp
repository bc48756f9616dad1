/*
 * Loads a DLL by its narrow-text name and looks up its exports by name; a failed load reports the
 * system's error number and leaves the stored handle untouched.
 */
#include "platform/dynamic_library.h"

#include "platform/win32/windows_api.h"

namespace platform {

bool DynamicLibrary::load(const std::string& file, std::string& error) {
  HMODULE module = ::LoadLibraryA(file.c_str());
  if (module == nullptr) {
    error = "error " + std::to_string(::GetLastError());
    return false;
  }
  _Handle = reinterpret_cast<void*>(module);
  return true;
}

void* DynamicLibrary::address(const char* name) const {
  if (_Handle == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(_Handle), name));
}

}  // namespace platform
