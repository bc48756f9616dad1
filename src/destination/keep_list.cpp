/*
 * Decides whether a relative name found in the destination stays: protected entries, kept folders
 * and kept files come first, the planned files last. `keeps` gives the full answer by itself.
 * `lookUp` needs `indexNames` to have run and a `Reader` not shared between simultaneous calls;
 * its `askKeeps` sends the caller to `keeps`.
 */
#include "destination/keep_list.h"

#include <utility>

#include "util/text.h"

namespace deploycore {

KeepList::KeepList(FileItems planned, FileItems protectedOnce, bool namesIgnoreCase,
                   const std::vector<std::string>& keptFolders,
                   const std::vector<std::string>& keptFiles)
    : _Planned(std::move(planned)),
      _ProtectedOnce(std::move(protectedOnce)),
      _NamesIgnoreCase(namesIgnoreCase),
      _KeptFolders(namesIgnoreCase) {
  for (const std::string& folder : keptFolders) _KeptFolders.add(folder);
  // Stored in lower case when case is ignored, so `_keepsFile` has to fold its argument the same
  // way.
  for (const std::string& file : keptFiles)
    _KeptFiles.insert(namesIgnoreCase ? ToLower(file) : file);
}

bool KeepList::_keepsFile(std::string_view relName) const {
  if (_KeptFiles.empty()) return false;
  return _KeptFiles.count(_NamesIgnoreCase ? ToLower(relName) : std::string(relName)) != 0;
}

bool KeepList::keeps(const PartedName& relName) const {
  if (_ProtectedOnce.getRelName(relName)) return true;
  if (!_KeptFolders.empty() && _KeptFolders.holdsAtOrAbove(relName.str())) return true;
  if (_keepsFile(relName.str())) return true;
  const FileItemPtr planned = _Planned.getRelName(relName);
  if (!planned) return false;
  // The planned search ignores case, so where case counts it may hit `A.dll` for `a.dll`; the
  // exact look-up then tells whether `a.dll` is planned too.
  return _NamesIgnoreCase || planned->RelName() == relName || _ExactPlanned.find(relName.str());
}

const KeepList& KeepList::indexNames(ParallelSlices& slices) const {
  _Planned.indexRelNames(slices);
  _ProtectedOnce.indexRelNames(slices);
  return *this;
}

KeepList::Finding KeepList::lookUp(const PartedName& relName, Reader& reader) const {
  const std::string_view name = relName.joined(reader.joined);
  if (_ProtectedOnce.seekIndexedRelName(name, reader.protectedOnce) > 0) return Finding::kept;
  if (!_KeptFolders.empty() && _KeptFolders.holdsAtOrAbove(name)) return Finding::kept;
  if (_keepsFile(name)) return Finding::kept;
  const int planned = _Planned.seekIndexedRelName(name, reader.planned);
  if (planned == 0) return Finding::notKept;
  if (_NamesIgnoreCase || _Planned.get(planned)->RelName() == relName) return Finding::kept;
  // The hit differs in case only, and another planned entry may still match exactly, so neither
  // answer is certain.
  return Finding::askKeeps;
}

}  // namespace deploycore
