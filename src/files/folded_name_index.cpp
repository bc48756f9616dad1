#include "files/folded_name_index.h"

#include <string>

namespace deploycore {

namespace {

constexpr std::size_t kFirstSlotCount = 16;

/// Equal ignoring letter case; most names that are looked up come in the
/// very letter case they are stored in.
bool SameName(const PartedName& stored, std::string_view name) {
  return stored.size() == name.size() && (stored.equals(name) || stored.equalsIgnoreCase(name));
}

}  // namespace

void FoldedNameIndex::reserve(std::size_t count) {
  _Recorded.reserve(count);
  std::size_t slotCount = _Slots.empty() ? kFirstSlotCount : _Slots.size();
  while (!_holds(slotCount, count)) slotCount *= 2;
  if (slotCount > _Slots.size()) _grow(slotCount);
}

void FoldedNameIndex::insert(const FileItems& files, int position) {
  const auto at = static_cast<std::size_t>(position - 1);
  if (_Recorded.size() <= at) _Recorded.resize(at + 1, false);
  const FileItem* entry = files[at].get();
  if (entry == nullptr) return;
  if (!_holds(_Slots.size(), _Count + 1)) {
    _grow(_Slots.empty() ? kFirstSlotCount : 2 * _Slots.size());
  }
  const PartedName stored = _NameOf(*entry);
  const std::string_view name = stored.joined(_Joined);
  const auto hash = static_cast<std::uint32_t>(FoldedNameHash(name));
  Slot& slot = _Slots[_slotOf(files, name, hash)];
  if (slot.position != 0) return;
  slot = Slot{hash, position};
  _Recorded[at] = true;
  ++_Count;
}

int FoldedNameIndex::find(const FileItems& files, const PartedName& name) const {
  if (_Count == 0) return 0;
  return find(files, name.joined(_Joined));
}

int FoldedNameIndex::find(const FileItems& files, std::string_view name) const {
  if (_Count == 0) return 0;
  if (_recordedAt(files, _LastFound + 1, name)) return ++_LastFound;
  const auto hash = static_cast<std::uint32_t>(FoldedNameHash(name));
  const int position = _Slots[_slotOf(files, name, hash)].position;
  if (position != 0) _LastFound = position;
  return position;
}

bool FoldedNameIndex::_recordedAt(const FileItems& files, int position,
                                  std::string_view name) const {
  const auto at = static_cast<std::size_t>(position - 1);
  return at < _Recorded.size() && at < files.size() && _Recorded[at] &&
         SameName(_NameOf(*files[at]), name);
}

std::size_t FoldedNameIndex::_slotOf(const FileItems& files, std::string_view name,
                                     std::uint32_t hash) const {
  const std::size_t mask = _Slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = _Slots[at];
    if (slot.position == 0) return at;
    if (slot.hash == hash &&
        SameName(_NameOf(*files[static_cast<std::size_t>(slot.position - 1)]), name)) {
      return at;
    }
  }
}

void FoldedNameIndex::_grow(std::size_t slotCount) {
  std::vector<Slot> old(slotCount);
  old.swap(_Slots);
  const std::size_t mask = _Slots.size() - 1;
  for (const Slot& slot : old) {
    if (slot.position == 0) continue;
    std::size_t at = slot.hash & mask;
    while (_Slots[at].position != 0) at = (at + 1) & mask;
    _Slots[at] = slot;
  }
}

}  // namespace deploycore
