#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "files/file_collector.h"
#include "target/publish_context.h"

namespace deploycore {

/// What one target's rules could not read: the folders that could not be
/// listed, the entries that could not be named and the build results the
/// model lists that are missing. Each is said once per target (and told to
/// the observer); the cleanup keeps what the destination holds in their
/// places, so a gap never takes a published copy away.
class TargetGaps {
 public:
  /// `context` and `destinationDir` outlive this.
  TargetGaps(const PublishContext& context, const std::string& destinationDir)
      : _Context(context), _DestinationDir(destinationDir) {}

  /// Reports the folders `collector` could not list (message 37) and the
  /// entries it could not name (message 39) that were not reported before.
  void report(const FileCollector& collector, std::string_view target);
  /// Says that the listed build result `path` of the target `targetName`
  /// (of the platform `platformName`) is missing (message 45) and keeps
  /// `relName`, its name relative to the project folder (none where it lies
  /// outside).
  void missingBuildResult(const std::string& path, const std::optional<std::string>& relName,
                          const std::optional<std::string>& targetName,
                          std::string_view platformName);
  /// Forgets the missing build results, before the deploy rule is collected again.
  void forgetMissingBuildResults() { _MissingBuildResults.clear(); }

  /// The relative names (ending with `\`) of the folders that could not be listed.
  const std::vector<std::string>& getUnreadFolders() const { return _UnreadFolders; }
  /// The relative names of the missing build results.
  const std::vector<std::string>& getMissingBuildResults() const { return _MissingBuildResults; }

 private:
  const PublishContext& _Context;
  const std::string& _DestinationDir;
  std::vector<std::string> _UnreadFolders;
  std::vector<std::string> _MissingBuildResults;
  /// The unread folders and unnamable entries reported so far (each once).
  std::unordered_set<std::string> _Reported;
};

}  // namespace deploycore
