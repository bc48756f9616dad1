/*
 * Keeps what a walked destination folder held, taken over once on construction, and answers
 * look-ups on it. The constructor prints the entries first and then the gaps, filling the set of
 * unlisted folders on the way. The exact-name look-up is built over the same list as the indexed
 * one, so both depend on its entries until they are released.
 */
#include "destination/destination_listing.h"

#include "messages/message_table.h"
#include "messages/print_line.h"
#include "platform/file_system.h"
#include "target/print_collected_files.h"
#include "util/parallel_slices.h"

namespace deploycore {

DestinationListing::DestinationListing(const PublishContext& context,
                                       const FileCollector& collection)
    : _List(collection.getFileList(&ExecutorOf(context))),
      _UnlistedFolders(context.fileSystem.namesIgnoreCase()) {
  PrintCollectedFiles(context.printer, collection, "existing");
  _reportGaps(context, collection);
}

void DestinationListing::_reportGaps(const PublishContext& context,
                                     const FileCollector& collection) {
  const CollectionGaps& gaps = collection.getGaps();
  const std::string& destinationDir = collection.getBaseDir();
  // Each unread folder goes into the set as well as to the observer and the printer, since
  // `unlistedAtOrAbove` answers from that set alone.
  for (const UnreadFolder& folder : gaps.unreadFolders) {
    _UnlistedFolders.add(folder.path);
    TellUnread(context, destinationDir, "", folder.path, true, ActionReason::FolderUnreadable,
               folder.error, kMessageDestinationFolderUnlisted);
    PrintOutLine(context.printer, kMessageDestinationFolderUnlisted, folder.error, folder.path,
                 context.fileSystem.errorText(folder.error));
  }
  // An entry without a usable name is reported with error 0 and blocks nothing: its folder was
  // listed, so it stays out of the unlisted set.
  for (const UnnamableEntry& entry : gaps.unnamable) {
    TellUnread(context, destinationDir, "", entry.folder + entry.name, false,
               ActionReason::UnnamableEntry, 0, kMessageUnnamableEntry, entry.name);
    PrintOutLine(context.printer, kMessageUnnamableEntry, entry.name, entry.folder);
  }
}

const FileList& DestinationListing::indexed(ParallelSlices& slices) const {
  return _List.indexRelNames(slices);
}

FileItemPtr DestinationListing::exactlyNamed(const std::string& relName) const {
  return _ExactNames.find(relName);
}

void DestinationListing::release(ParallelSlices& slices) { _List.release(slices); }

}  // namespace deploycore
