#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_item.h"
#include "target/action_observer.h"
#include "target/publish_context.h"

namespace deploycore {

class DeployTarget;

/// What one platform destination tells its observer (the host's own view of
/// the run), and the lines that go with a place that can not be written.
/// Every call comes from the calling thread; without an observer the tells
/// do nothing.
class DestinationEvents {
 public:
  /// `destinationDir` is the destination folder's text, which outlives this.
  DestinationEvents(const PublishContext& context, const std::string& destinationDir)
      : _Context(context), _DestinationDir(destinationDir) {}

  /// Tells what `target` plans: the files it copies.
  void tellPlan(const DeployTarget& target) const;
  /// Tells one action of the copy phase.
  void tellCopy(const DeployTarget& target, const FileItem& entry, FileAction action,
                ActionReason reason, const std::string& place, std::uint64_t bytes,
                std::uint32_t error, std::vector<int> messages) const;
  /// Tells that a planned file is up to date at `place`; `source` holds its content.
  void tellUpToDate(const DeployTarget& target, const std::string& place,
                    std::string_view source) const;
  /// Tells one deletion (`error` 0) or failed deletion.
  void tellCleanup(const std::string& path, bool folder, std::uint32_t error) const;
  /// Says why a place can not be written: message 41 (too long to be formed)
  /// or 31 (outside the destination folder).
  void reportUnwritable(const DeployTarget& target, const FileItem& entry,
                        const std::string& place) const;
  bool observed() const { return _Context.observer != nullptr; }

 private:
  const PublishContext& _Context;
  const std::string& _DestinationDir;
  /// The source told with a copy action, reused from event to event.
  mutable std::string _EventSource;
};

}  // namespace deploycore
