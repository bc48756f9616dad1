#include "destination/places_in_flight.h"

#include "destination/folders_ahead.h"
#include "files/parted_name.h"

namespace deploycore {

void PlacesInFlight::add(std::string_view place) {
  // The table is made with the first copy in flight: most targets of a
  // deploy file of many platforms copy one file or none, on one thread.
  if (_Slots.empty()) {
    _Slots.assign(kSlots, kEmpty);
    _Filled.reserve(kMostPlaces);
  }
  const std::uint64_t hash = _hashOf(place);
  std::size_t slot = _firstSlot(hash);
  for (; _Slots[slot] != kEmpty; slot = _nextSlot(slot)) {
    if (_Slots[slot] == hash) return;
  }
  _Slots[slot] = hash;
  _Filled.push_back(slot);
}

bool PlacesInFlight::touchesOnTheWay(const std::string& place,
                                     const std::unordered_set<std::string>& knownFolders,
                                     const FolderBounds& destination) const {
  if (_Filled.empty()) return false;
  for (std::string folder = ParentFolder(place);
       !folder.empty() && destination.holdsBelow(folder) && knownFolders.count(folder) == 0;
       folder = ParentFolder(folder)) {
    if (_holds(folder)) return true;
  }
  return false;
}

std::uint64_t PlacesInFlight::_hashOf(std::string_view place) {
  const std::uint64_t hash = FoldedNameHash(place);
  return hash == kEmpty ? 1 : hash;
}

bool PlacesInFlight::_holds(std::string_view place) const {
  const std::uint64_t hash = _hashOf(place);
  for (std::size_t slot = _firstSlot(hash); _Slots[slot] != kEmpty; slot = _nextSlot(slot)) {
    if (_Slots[slot] == hash) return true;
  }
  return false;
}

}  // namespace deploycore
