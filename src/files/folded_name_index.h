#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_item.h"
#include "files/parted_name.h"

namespace deploycore {

class ParallelSlices;

/// The positions of a list's entries by one of their names, letter case
/// ignored; the first position recorded for a name wins. An open-addressing
/// table of positions that holds no copy of any name: it reads the names from
/// the entries of the sequence it is handed, so they must not change while
/// an entry is indexed.
///
/// Lists are mostly looked up in their own order (a source tree against the
/// published copy of it), so a look-up first tries the entry after the one
/// found last, which costs one comparison and no hash. `find` keeps that guess
/// in the index, so it must not run on several threads at once; `findFrom`
/// leaves it to the caller.
class FoldedNameIndex {
 public:
  /// The name of an entry that the index is keyed by.
  using NameOf = PartedName (*)(const FileItem&);

  explicit FoldedNameIndex(NameOf nameOf) : _NameOf(nameOf) {}

  /// Makes room for `count` names without growing on the way. A new table
  /// is cleared on the threads of `slices` when given: where little memory
  /// is free, the first touch of each page of a large table is costly.
  void reserve(std::size_t count, ParallelSlices* slices = nullptr);
  /// Records `position` (from 1) of `files` unless its name is recorded already.
  void insert(const FileItems& files, int position);
  /// As `insert` for every position from `first` to `last`, in that order.
  /// The slots of the names ahead are fetched into the cache while the
  /// current one is recorded: a table of a million names does not fit in it.
  void insertAll(const FileItems& files, int first, int last);
  /// The same with the hashes worked out already (hashOf): `hashes[i]` is
  /// that of position `first + i`.
  void insertAllHashed(const FileItems& files, int first, int last, const std::uint32_t* hashes,
                       ParallelSlices* slices = nullptr);
  /// The position recorded for `name`, or 0.
  int find(const FileItems& files, std::string_view name) const;
  int find(const FileItems& files, const PartedName& name) const;
  /// The hash that `entry` is recorded and found by, its name put together
  /// in `buffer`: it changes nothing, so threads may work hashes out ahead.
  std::uint32_t hashOf(const FileItem& entry, std::string& buffer) const;
  /// Fetches the slot of `hash` into the cache for a look-up soon after.
  void prefetch(std::uint32_t hash) const;
  /// `find` of the name of `entry`, whose hash (hashOf) is `hash`.
  int findHashed(const FileItems& files, const FileItem& entry, std::uint32_t hash) const;
  /// The position recorded for the name of `entry` (hash `hash`); when there
  /// is none, records `entry` at `position` (the next one of `files`, where
  /// the caller puts it) and gives 0. One probe for both.
  int findOrRecord(const FileItems& files, const FileItem& entry, int position, std::uint32_t hash);
  /// As `find`, with the caller's own guess (`lastFound`: the position found
  /// last, 0 for none), which it updates: it changes nothing in the index,
  /// so threads may look it up at once, each with its own guess.
  int findFrom(const FileItems& files, std::string_view name, int& lastFound) const;

 private:
  /// Left as it is when made (see SlotAllocator): a table is cleared at once.
  struct Slot {
    std::uint32_t hash;
    std::int32_t position;  ///< 0 while the slot is free
  };
  /// Makes slots without touching them, so that a new table can be cleared
  /// on several threads.
  template <typename T>
  struct SlotAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = SlotAllocator<U>;
    };
    template <typename U>
    void construct(U* place) {
      ::new (static_cast<void*>(place)) U;
    }
  };

  /// The slot that holds `name`, or the free slot where it belongs.
  std::size_t _slotOf(const FileItems& files, std::string_view name, std::uint32_t hash) const;
  /// The same for the name of `entry`, whose hash is `hash`: the name is put
  /// together only when a slot of that hash needs comparing.
  std::size_t _slotOfEntry(const FileItems& files, const FileItem& entry, std::uint32_t hash) const;
  /// The hash of the entry's name; 0 for no entry.
  std::uint32_t _hashOf(const FileItem* entry) const;
  /// Records the entry at `position`, whose name has `hash`, in a table with
  /// room for it.
  void _record(const FileItems& files, int position, std::uint32_t hash);
  void _grow(std::size_t slotCount, ParallelSlices* slices = nullptr);
  /// True when `slotCount` slots are few enough filled with `count` names:
  /// the positions found next to each other keep probes short, and the
  /// hashes kept in the slots spare most name comparisons.
  static bool _holds(std::size_t slotCount, std::size_t count) {
    return 5 * count <= 4 * slotCount;
  }

  /// True when the entry at `position` is the one recorded for `name`.
  bool _recordedAt(const FileItems& files, int position, std::string_view name) const;

  NameOf _NameOf;
  /// A power of two in size, at most four fifths full.
  std::vector<Slot, SlotAllocator<Slot>> _Slots;
  std::size_t _Count = 0;
  /// By position (from 1, at index position - 1): true for an entry that is
  /// recorded, false for one left out (its name came earlier, or it is none).
  std::vector<bool> _Recorded;
  mutable int _LastFound = 0;
  /// A name in parts put together, reused from call to call.
  mutable std::string _Joined;
};

}  // namespace deploycore
