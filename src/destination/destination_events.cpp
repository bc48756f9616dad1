/*
 * Turns what happens in one destination folder into events for the observer of the run's context,
 * and prints the lines for a place that can not be written. The observer is optional: each tell
 * returns before it builds any text when there is none, while the printed lines appear either way.
 * The methods are const yet share one scratch string, which `tellCopy` rewrites for every event,
 * so two `tellCopy` calls on the same object must not overlap.
 */
#include "destination/destination_events.h"

#include <utility>

#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/file_system.h"
#include "target/deploy_target.h"
#include "target/destination_place.h"
#include "util/path_operations.h"

namespace deploycore {

void DestinationEvents::tellPlan(const DeployTarget& target) const {
  ActionObserver* observer = _Context.observer;
  if (observer == nullptr) return;
  const FileList& whiteList = target.getWhiteList();
  // The filter holds `target` by reference, so `files` may be used only while `target` lives; both
  // last through the call below.
  const PlannedFiles files(whiteList.getFiles(), [&target](const FileItem& entry) {
    return entry.getMustCopy() && !target.isHeldBack(entry);
  });
  const TargetPlan plan{_DestinationDir, target.getName(), files};
  observer->targetPlanned(plan);
}

void DestinationEvents::tellCopy(const DeployTarget& target, const FileItem& entry,
                                 FileAction action, ActionReason reason, const std::string& place,
                                 std::uint64_t bytes, std::uint32_t error,
                                 std::vector<int> messages) const {
  ActionObserver* observer = _Context.observer;
  if (observer == nullptr) return;
  // Error 0 stands for success and has no text to look up. The text is a named local so that it
  // lives until the observer returns, even if the event only points to it.
  const std::string errorText = error == 0 ? std::string() : _Context.fileSystem.errorText(error);
  // Without the clear, the source of the previous event would stand in front of this one.
  _EventSource.clear();
  entry.FileOnDrive().appendTo(_EventSource);
  observer->fileHandled({.action = action,
                         .reason = reason,
                         .destinationDir = _DestinationDir,
                         .target = target.getName(),
                         .path = place,
                         .source = _EventSource,
                         .bytes = bytes,
                         .errorCode = error,
                         .errorText = errorText,
                         .messages = std::move(messages)});
}

void DestinationEvents::tellUpToDate(const DeployTarget& target, const std::string& place,
                                     std::string_view source) const {
  ActionObserver* observer = _Context.observer;
  if (observer == nullptr) return;
  observer->fileHandled({.action = FileAction::UpToDate,
                         .reason = ActionReason::Current,
                         .destinationDir = _DestinationDir,
                         .target = target.getName(),
                         .path = place,
                         .source = source,
                         .messages = {kMessageUpToDate}});
}

void DestinationEvents::tellCleanup(const std::string& path, bool folder,
                                    std::uint32_t error) const {
  ActionObserver* observer = _Context.observer;
  if (observer == nullptr) return;
  const std::string errorText = error == 0 ? std::string() : _Context.fileSystem.errorText(error);
  // The one value `error` picks action, reason and message together, so they can not contradict
  // each other: 0 gives Deleted, NotPlanned and the delete message, any other value gives Failed,
  // Error and the failure message.
  observer->fileHandled({.action = error == 0 ? FileAction::Deleted : FileAction::Failed,
                         .reason = error == 0 ? ActionReason::NotPlanned : ActionReason::Error,
                         .destinationDir = _DestinationDir,
                         .path = path,
                         .folder = folder,
                         .errorCode = error,
                         .errorText = errorText,
                         .messages = {error == 0 ? kMessageDelete : kMessageDeleteFailed}});
}

void DestinationEvents::reportUnwritable(const DeployTarget& target, const FileItem& entry,
                                         const std::string& place) const {
  // A place too long to be formed is empty; a file from outside the project
  // folder keeps a relative name that leads out of the destination folder.
  const std::string text = DestinationPlaceText(_DestinationDir, entry.RelName());
  // An empty place alone does not prove excess length; the text must also be longer than the
  // limit. An empty place whose text is exactly `kMaxPathLength` long is told as outside the
  // destination.
  const bool tooLong = place.empty() && text.size() > kMaxPathLength;
  const int message = tooLong ? kMessagePathTooLong : kMessageOutsideDestination;
  if (ActionObserver* observer = _Context.observer) {
    observer->fileHandled(
        {.action = FileAction::Failed,
         .reason = tooLong ? ActionReason::PathTooLong : ActionReason::OutsideDestination,
         .destinationDir = _DestinationDir,
         .target = target.getName(),
         .path = tooLong ? text : place,
         .source = entry.getFileOnDrive(),
         .messages = {message}});
  }
  // The formed text stands in for the place when it is too long, because `place` is empty then.
  if (tooLong) {
    PrintOutLine(_Context.printer, message, entry.getFQName(), text, text.size(), kMaxPathLength);
  } else {
    PrintOutLine(_Context.printer, message, entry.getFQName(), place, _DestinationDir);
  }
}

}  // namespace deploycore
