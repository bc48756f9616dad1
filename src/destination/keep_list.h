#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "files/exact_rel_names.h"
#include "files/file_item.h"
#include "files/file_list.h"
#include "files/parted_name.h"
#include "util/folder_set.h"

namespace deploycore {

/// What the cleanup of a destination folder keeps: the planned entries and
/// the include-once entries of its targets, looked up by relative name.
///
/// Names are compared ignoring letter case, as on Windows. Where the file
/// system keeps letter case apart, a planned bin\app.exe is not bin\App.exe,
/// so only the exact planned name keeps a file; an include-once entry keeps
/// its file in any spelling, since such a file may hold edits made where it
/// was published. An entry may stand in either list twice. Below a kept
/// folder (a source folder that could not be read) everything is kept, and
/// so is a kept file (a build result that is missing), by its exact name
/// where letter case keeps names apart.
class KeepList {
 public:
  KeepList(FileItems planned, FileItems protectedOnce, bool namesIgnoreCase,
           const std::vector<std::string>& keptFolders = {},
           const std::vector<std::string>& keptFiles = {});
  // Its exact-name index refers to its own list: it stays where it was made.
  KeepList(const KeepList&) = delete;
  KeepList& operator=(const KeepList&) = delete;

  bool keeps(const PartedName& relName) const;

  /// What `lookUp` finds of a name: kept, not kept, or a name that only
  /// `keeps` can judge (it spells a planned name otherwise, where letter case
  /// keeps names apart).
  enum class Finding { kept, notKept, askKeeps };
  /// What one thread keeps from look-up to look-up: the positions found
  /// last, and a name put together.
  struct Reader {
    int planned = 0;
    int protectedOnce = 0;
    std::string joined;
  };
  /// Readies the lists for `lookUp`, the names' hashes worked out on the
  /// threads of `slices`.
  const KeepList& indexNames(ParallelSlices& slices) const;
  /// `keeps` without changing anything, so that threads may share the list
  /// after `indexNames`, each with its own reader.
  Finding lookUp(const PartedName& relName, Reader& reader) const;

 private:
  FileList _Planned;
  FileList _ProtectedOnce;
  bool _NamesIgnoreCase;
  ExactRelNames _ExactPlanned{_Planned};
  FolderSet _KeptFolders;
  std::unordered_set<std::string> _KeptFiles;  ///< relative names, folded where case is ignored

  bool _keepsFile(std::string_view relName) const;
};

}  // namespace deploycore
