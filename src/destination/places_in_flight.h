#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "util/path_containment.h"

namespace deploycore {

/// The places of the copies handed to workers and not yet waited for. A copy
/// to one of them, or a folder to be probed or made there, must wait for
/// them: on one thread it would come after them. Places are kept as hashes
/// folded for letter case: two places that share one only wait needlessly.
/// An open-addressed table that is never more than half full, emptied by
/// forgetting only the slots it filled.
class PlacesInFlight {
 public:
  /// Beyond this many the copies are waited for and the set starts again, so
  /// that it stays small on a tree of millions of files.
  static constexpr int kSlotBits = 17;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  static constexpr std::size_t kMostPlaces = kSlots / 2;

  void add(std::string_view place);
  void clear() {
    for (const std::size_t slot : _Filled) _Slots[slot] = kEmpty;
    _Filled.clear();
  }
  bool full() const { return _Filled.size() >= kMostPlaces; }

  /// True when `place` is the place of a copy in flight.
  bool touches(std::string_view place) const { return !_Filled.empty() && _holds(place); }

  /// True when a folder above `place`, up to the first known one, is the
  /// place of a copy in flight.
  bool touchesOnTheWay(const std::string& place,
                       const std::unordered_set<std::string>& knownFolders,
                       const FolderBounds& destination) const;

 private:
  static constexpr std::uint64_t kEmpty = 0;

  static std::uint64_t _hashOf(std::string_view place);
  static std::size_t _firstSlot(std::uint64_t hash) {
    // Fibonacci hashing spreads the high bits of a weak hash over the table.
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  }
  static std::size_t _nextSlot(std::size_t slot) { return (slot + 1) & (kSlots - 1); }
  bool _holds(std::string_view place) const;

  std::vector<std::uint64_t> _Slots;  ///< empty until the first add
  std::vector<std::size_t> _Filled;   ///< the slots in use, in no order
};

}  // namespace deploycore
