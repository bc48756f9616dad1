#include "destination/keep_list.h"

#include <utility>

namespace deploycore {

KeepList::KeepList(FileItems planned, FileItems protectedOnce, bool namesIgnoreCase)
    : _Planned(std::move(planned)),
      _ProtectedOnce(std::move(protectedOnce)),
      _NamesIgnoreCase(namesIgnoreCase) {}

bool KeepList::keeps(const std::string& relName) const {
  if (_ProtectedOnce.getRelName(relName)) return true;
  const FileItemPtr planned = _Planned.getRelName(relName);
  if (!planned) return false;
  return _NamesIgnoreCase || planned->RelName == relName || _plannedExactly(relName);
}

bool KeepList::_plannedExactly(const std::string& relName) const {
  if (!_ExactMade) {
    for (int position = 1; position <= _Planned.len(); ++position) {
      _ExactPlanned.insert(_Planned.get(position)->RelName);
    }
    _ExactMade = true;
  }
  return _ExactPlanned.count(relName) != 0;
}

}  // namespace deploycore
