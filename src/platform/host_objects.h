#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

/// The printer the host registered, as the library's printer forwards to it.
/// A level the host does not take is dropped; its text need not be made.
class HostPrinter {
 public:
  enum class Level { out, verbose, debug };

  virtual ~HostPrinter() = default;
  /// True when texts of `level` reach the host.
  virtual bool takes(Level level) const = 0;
  /// Hands one text (in the host's form) to the host; never fails.
  virtual void print(Level level, const std::string& text) = 0;
};

/// The host's project model, as the targets query it. Paths in answers are
/// library path texts (Windows form); an absent target is the absent name.
class ProjectModel {
 public:
  virtual ~ProjectModel() = default;
  /// The target's base folder, ending with `\`; absent when the host has none.
  virtual std::optional<std::string> getTargetBaseDirByTarget(
      const std::optional<std::string>& target) = 0;
  /// Source files: relative to the target base folder, or fully qualified.
  virtual std::vector<std::string> getSourceFilesByTarget(
      const std::optional<std::string>& target) = 0;
  /// Build results: relative to the project folder, or fully qualified.
  virtual std::vector<std::string> getBuildResultByTarget(
      const std::optional<std::string>& target) = 0;
};

/// The host's per-target preparation and finalization.
class DeploymentHost {
 public:
  virtual ~DeploymentHost() = default;
  virtual bool prepareDeployment(const std::optional<std::string>& target) = 0;
  virtual bool finalizeDeployment(const std::optional<std::string>& target) = 0;
};

}  // namespace platform
