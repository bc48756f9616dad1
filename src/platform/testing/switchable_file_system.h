#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"

namespace platform::testing {

/// A FileSystem that passes every call on to the one it is switched to, so
/// that a test can put a recording or fault-injecting file system under an
/// object that was handed this one at its making, for one step only:
///
///   SwitchableFileSystem fileSystem(platform::NativeFileSystem());
///   PlatformDestination destination(context with fileSystem, ...);
///   {
///     const auto use = fileSystem.use(faults);
///     destination.copyFiles();
///   }
class SwitchableFileSystem : public ForwardingFileSystem {
 public:
  explicit SwitchableFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  /// Switches to `replacement` until the returned object goes.
  class Use {
   public:
    Use(SwitchableFileSystem& owner, FileSystem& replacement)
        : _Owner(owner), _Previous(&owner.getInner()) {
      owner.forwardTo(replacement);
    }
    ~Use() { _Owner.forwardTo(*_Previous); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    SwitchableFileSystem& _Owner;
    FileSystem* _Previous;
  };
  [[nodiscard]] Use use(FileSystem& replacement) { return Use(*this, replacement); }
  /// Switches for good.
  void switchTo(FileSystem& inner) { forwardTo(inner); }
};

}  // namespace platform::testing
