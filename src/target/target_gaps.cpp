/*
 * Records what a target's rules could not read and passes each gap on twice, to TellUnread and as
 * a printed line. Gaps met while collecting come through report, which filters them through
 * _Reported over repeated calls; missing build results come one at a time and are kept in a list
 * of their own, which can be emptied and filled anew.
 */
#include "target/target_gaps.h"

#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/file_system.h"

namespace deploycore {

void TargetGaps::report(const FileCollector& collector, std::string_view target) {
  const CollectionGaps& gaps = collector.getGaps();
  for (const UnreadFolder& folder : gaps.unreadFolders) {
    // The insertion is the test: a path already in the set is skipped before anything is stored,
    // told or printed.
    if (!_Reported.insert(folder.path).second) continue;
    _UnreadFolders.push_back(folder.relName);
    TellUnread(_Context, _DestinationDir, target, folder.path, true, ActionReason::FolderUnreadable,
               folder.error, kMessageSourceFolderUnreadable);
    PrintOutLine(_Context.printer, kMessageSourceFolderUnreadable, folder.error, folder.path,
                 _Context.fileSystem.errorText(folder.error));
  }
  for (const UnnamableEntry& entry : gaps.unnamable) {
    if (_Reported.insert(entry.folder + entry.name).second) {
      TellUnread(_Context, _DestinationDir, target, entry.folder + entry.name, false,
                 ActionReason::UnnamableEntry, 0, kMessageUnnamableEntry, entry.name, true);
      PrintOutLine(_Context.printer, kMessageUnnamableEntry, entry.name, entry.folder);
    }
  }
}

void TargetGaps::missingBuildResult(const std::string& path,
                                    const std::optional<std::string>& relName,
                                    const std::optional<std::string>& targetName,
                                    std::string_view platformName) {
  // A result without a relative name is not kept, yet it is still told and printed.
  if (relName) _MissingBuildResults.push_back(*relName);
  TellUnread(_Context, _DestinationDir, targetName ? std::string_view(*targetName) : "", path,
             false, ActionReason::BuildResultMissing, 0, kMessageBuildResultMissing);
  PrintOutLine(_Context.printer, kMessageBuildResultMissing, path, targetName, platformName);
}

}  // namespace deploycore
