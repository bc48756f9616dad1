#pragma once

#include <string>
#include <string_view>

#include "files/exact_rel_names.h"
#include "files/file_collector.h"
#include "files/file_list.h"
#include "target/publish_context.h"
#include "util/folder_set.h"

namespace deploycore {

class ParallelSlices;

/// What a destination folder held when its platform destination was made,
/// as the copy decisions look it up, and the gaps of that listing: the
/// folders that could not be listed (nothing below them is copied or
/// deleted) and the entries that could not be named.
class DestinationListing {
 public:
  /// Takes the entries of `collection` (the walked destination folder),
  /// prints them (message 28, "existing") and reports its gaps (messages 38
  /// and 39).
  DestinationListing(const PublishContext& context, const FileCollector& collection);
  DestinationListing(const DestinationListing&) = delete;
  DestinationListing& operator=(const DestinationListing&) = delete;

  /// The entries searched by relative name, letter case ignored; its index
  /// is built on the threads of `slices` on first use.
  const FileList& indexed(ParallelSlices& slices) const;
  /// The entry spelled exactly `relName`, for file systems that keep letter
  /// case apart.
  FileItemPtr exactlyNamed(const std::string& relName) const;
  /// True when `place` lies at or below a folder that could not be listed.
  bool unlistedAtOrAbove(std::string_view place) const {
    return _UnlistedFolders.holdsAtOrAbove(place);
  }
  /// Lets go of the entries on the threads of `slices`.
  void release(ParallelSlices& slices);

 private:
  void _reportGaps(const PublishContext& context, const FileCollector& collection);

  /// The listing as a list, made once for the copy decisions of every target.
  FileList _List;
  /// Its entries by relative names exactly as spelled (made on the first
  /// look-up that needs it).
  ExactRelNames _ExactNames{_List};
  FolderSet _UnlistedFolders;
};

}  // namespace deploycore
