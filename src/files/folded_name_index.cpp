/*
 * Finds list positions by name through a table probed slot by slot, each used slot holding a
 * 32-bit hash and a position counted from 1. Names are read back from the entries through
 * `_NameOf`, so every call has to be handed the sequence the positions were recorded for. The
 * inserting calls make room first and then probe for the name or a free slot; look-ups probe the
 * same way and read position 0 as "not found". `_Recorded` lets `findFrom` check its guess without
 * touching the table.
 */
#include "files/folded_name_index.h"

#include <cstring>
#include <optional>
#include <string>

#include "util/parallel_slices.h"

namespace deploycore {

namespace {

// Has to be a power of two: sizes are only ever doubled from here, and probing uses size - 1 as a
// bit mask.
constexpr std::size_t kFirstSlotCount = 16;

/// Equal ignoring letter case; most names that are looked up come in the
/// very letter case they are stored in.
bool SameName(const PartedName& stored, std::string_view name) {
  return stored.size() == name.size() && (stored.equals(name) || stored.equalsIgnoreCase(name));
}

}  // namespace

// `count` is the total, names already held included. For 100 names the slots double from 16 to
// 128: 64 are too few (500 > 256), 128 are enough (500 <= 512).
void FoldedNameIndex::reserve(std::size_t count, ParallelSlices* slices) {
  _Recorded.reserve(count);
  std::size_t slotCount = _Slots.empty() ? kFirstSlotCount : _Slots.size();
  while (!_holds(slotCount, count)) slotCount *= 2;
  if (slotCount > _Slots.size()) _grow(slotCount, slices);
}

void FoldedNameIndex::insert(const FileItems& files, int position) {
  const auto at = static_cast<std::size_t>(position - 1);
  if (_Recorded.size() <= at) _Recorded.resize(at + 1, false);
  const FileItem* entry = files[at].get();
  if (entry == nullptr) return;
  // Room is made before probing, even if the name proves to be a duplicate. 16 slots take 12 names
  // (60 <= 64); a 13th (65 > 64) doubles them. The free slots this leaves are what ends a probe
  // for an unknown name.
  if (!_holds(_Slots.size(), _Count + 1)) {
    _grow(_Slots.empty() ? kFirstSlotCount : 2 * _Slots.size());
  }
  _record(files, position, _hashOf(entry));
}

void FoldedNameIndex::insertAll(const FileItems& files, int first, int last) {
  if (last < first) return;
  const auto count = static_cast<std::size_t>(last - first + 1);
  // Room for all first: no slot moves while the ones ahead are fetched.
  reserve(_Count + count);
  if (_Recorded.size() < static_cast<std::size_t>(last)) {
    _Recorded.resize(static_cast<std::size_t>(last), false);
  }
  constexpr int kAhead = 8;
  // A ring of the next eight hashes: positions 3 and 11 share cell 3.
  std::uint32_t hashes[kAhead] = {};
  const std::size_t mask = _Slots.size() - 1;
  const auto fetch = [&](int position) {
    const std::uint32_t hash = _hashOf(files[static_cast<std::size_t>(position - 1)].get());
    hashes[position % kAhead] = hash;
    __builtin_prefetch(&_Slots[hash & mask]);
  };
  for (int position = first; position <= last && position < first + kAhead; ++position) {
    fetch(position);
  }
  for (int position = first; position <= last; ++position) {
    // Read before the fetch below, which overwrites this very cell with the hash of the position
    // eight further on.
    const std::uint32_t hash = hashes[position % kAhead];
    if (position + kAhead <= last) fetch(position + kAhead);
    if (files[static_cast<std::size_t>(position - 1)] != nullptr) _record(files, position, hash);
  }
}

void FoldedNameIndex::insertAllHashed(const FileItems& files, int first, int last,
                                      const std::uint32_t* hashes, ParallelSlices* slices) {
  if (last < first) return;
  reserve(_Count + static_cast<std::size_t>(last - first + 1), slices);
  if (_Recorded.size() < static_cast<std::size_t>(last)) {
    _Recorded.resize(static_cast<std::size_t>(last), false);
  }
  constexpr int kAhead = 8;
  const std::size_t mask = _Slots.size() - 1;
  for (int position = first; position <= last; ++position) {
    if (position + kAhead <= last)
      __builtin_prefetch(&_Slots[hashes[position + kAhead - first] & mask]);
    if (files[static_cast<std::size_t>(position - 1)] != nullptr) {
      // A null entry still takes up a place in `hashes`, so the index follows the position and not
      // the number of names recorded.
      _record(files, position, hashes[position - first]);
    }
  }
}

std::uint32_t FoldedNameIndex::_hashOf(const FileItem* entry) const {
  if (entry == nullptr) return 0;
  return hashOf(*entry, _Joined);
}

// Cut to 32 bits exactly as in `findFrom`; if the two differed, recorded names would no longer be
// found.
std::uint32_t FoldedNameIndex::hashOf(const FileItem& entry, std::string& buffer) const {
  return static_cast<std::uint32_t>(FoldedNameHash(_NameOf(entry).joined(buffer)));
}

void FoldedNameIndex::prefetch(std::uint32_t hash) const {
  if (!_Slots.empty()) __builtin_prefetch(&_Slots[hash & (_Slots.size() - 1)]);
}

int FoldedNameIndex::findHashed(const FileItems& files, const FileItem& entry,
                                std::uint32_t hash) const {
  // An index without names may have no slots at all, and the mask would then be worked out from
  // size 0.
  if (_Count == 0) return 0;
  return _Slots[_slotOfEntry(files, entry, hash)].position;
}

int FoldedNameIndex::findOrRecord(const FileItems& files, const FileItem& entry, int position,
                                  std::uint32_t hash) {
  // Growing comes before the slot is looked up, since `_grow` replaces the table and would leave
  // the reference below dangling.
  if (!_holds(_Slots.size(), _Count + 1)) {
    _grow(_Slots.empty() ? kFirstSlotCount : 2 * _Slots.size());
  }
  const auto at = static_cast<std::size_t>(position - 1);
  if (_Recorded.size() <= at) _Recorded.resize(at + 1, false);
  Slot& slot = _Slots[_slotOfEntry(files, entry, hash)];
  if (slot.position != 0) return slot.position;
  // From here on a probe meeting the same hash reads `files` at `position`, so the caller has to
  // put the entry there before the next call.
  slot = Slot{hash, position};
  _Recorded[at] = true;
  ++_Count;
  return 0;
}

void FoldedNameIndex::_record(const FileItems& files, int position, std::uint32_t hash) {
  const auto at = static_cast<std::size_t>(position - 1);
  Slot& slot = _Slots[_slotOfEntry(files, *files[at], hash)];
  // The name came earlier: the first position stays, and the flag of this one remains false.
  if (slot.position != 0) return;
  slot = Slot{hash, position};
  _Recorded[at] = true;
  ++_Count;
}

std::size_t FoldedNameIndex::_slotOfEntry(const FileItems& files, const FileItem& entry,
                                          std::uint32_t hash) const {
  const std::size_t mask = _Slots.size() - 1;
  // The name is put together only when a slot of the same hash asks for it.
  std::optional<std::string_view> name;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = _Slots[at];
    if (slot.position == 0) return at;
    if (slot.hash != hash) continue;
    // The view may point into `_Joined`. It stays good for the whole probe because stored names
    // are compared in their parts, without that buffer.
    if (!name) name = _NameOf(entry).joined(_Joined);
    if (SameName(_NameOf(*files[static_cast<std::size_t>(slot.position - 1)]), *name)) return at;
  }
}

int FoldedNameIndex::find(const FileItems& files, const PartedName& name) const {
  if (_Count == 0) return 0;
  return find(files, name.joined(_Joined));
}

int FoldedNameIndex::find(const FileItems& files, std::string_view name) const {
  return findFrom(files, name, _LastFound);
}

int FoldedNameIndex::findFrom(const FileItems& files, std::string_view name, int& lastFound) const {
  if (_Count == 0) return 0;
  // After position 4 this tries 5; with 0 it tries the first entry. A name that is not found
  // leaves the guess where it was.
  if (_recordedAt(files, lastFound + 1, name)) return ++lastFound;
  const auto hash = static_cast<std::uint32_t>(FoldedNameHash(name));
  const int position = _Slots[_slotOf(files, name, hash)].position;
  if (position != 0) lastFound = position;
  return position;
}

// The flag keeps the first position winning: with "a", "b", "A", position 3 is not recorded, so
// looking up "a" after "b" falls through to the table and gives 1.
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

void FoldedNameIndex::_grow(std::size_t slotCount, ParallelSlices* slices) {
  decltype(_Slots) old(slotCount);
  // Cleared in stretches of 256 KB, on several threads when they are given.
  const auto clear = [&old](std::size_t first, std::size_t end) {
    std::memset(static_cast<void*>(old.data() + first), 0, (end - first) * sizeof(Slot));
  };
  constexpr std::size_t kSlotsAtATime = std::size_t{1} << 15;
  if (slices != nullptr) {
    slices->run(slotCount, clear, kSlotsAtATime);
  } else {
    clear(0, slotCount);
  }
  // Until here `old` is the new, cleared table; afterwards it holds the former slots, which are
  // moved over below.
  old.swap(_Slots);
  const std::size_t mask = _Slots.size() - 1;
  for (const Slot& slot : old) {
    if (slot.position == 0) continue;
    // The names in the table are distinct already, so the kept hash is enough to place a slot: no
    // name is read or compared, and positions stay as they are.
    std::size_t at = slot.hash & mask;
    while (_Slots[at].position != 0) at = (at + 1) & mask;
    _Slots[at] = slot;
  }
}

}  // namespace deploycore
