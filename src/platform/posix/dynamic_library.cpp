/*
 * Loads a shared object with dlopen and finds its symbols by name through the handle that load
 * stores.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace platform {

bool DynamicLibrary::load(const std::string& file, std::string& error) {
  _Handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (_Handle == nullptr) {
    // dlerror may return null, which a std::string cannot be assigned from.
    const char* reason = ::dlerror();
    error = reason ? reason : "unknown reason";
    return false;
  }
  return true;
}

void* DynamicLibrary::address(const char* name) const {
  return _Handle == nullptr ? nullptr : ::dlsym(_Handle, name);
}

}  // namespace platform
