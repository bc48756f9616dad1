#pragma once

#include <string>

namespace platform {

/// A shared library (a DLL on Windows) loaded into this process. It is never
/// unloaded: a host keeps the library for the life of the process, so no
/// entry point handed out can dangle.
class DynamicLibrary {
 public:
  /// Loads the library file `file` (LoadLibraryA on Windows, dlopen with
  /// RTLD_NOW | RTLD_LOCAL on POSIX); false with the reason in `error`
  /// ("error 126" on Windows, the loader's text on POSIX).
  bool load(const std::string& file, std::string& error);

  /// The exported function `name` as a `Function` pointer; nullptr when
  /// nothing is loaded or the library exports no such name.
  template <typename Function>
  Function entry(const char* name) const {
    return reinterpret_cast<Function>(address(name));
  }

 private:
  void* address(const char* name) const;

  void* _Handle = nullptr;
};

}  // namespace platform
