/*
 * Finds the folders that coming copies lack and makes them on several threads, one depth after the
 * other. `prepare` gathers candidates, probes them in bulk, replays the walk against the answers
 * and then makes what is missing. Worker threads write only to slots of their own, while the maps
 * are changed on the calling thread. The caller fetches results with `find`, marks those it has
 * told as reached, and ends with `undoUnreached`; a new `prepare` before that forgets the earlier
 * folders, which then stay on the drive.
 */
#include "destination/folders_ahead.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

#include "util/file_helpers.h"

namespace deploycore {

namespace {

// Only the comparison matters: `C:\d\a` gives 2 and `C:\d\a\b` gives 3, so a folder always sorts
// before what it holds.
std::size_t DepthOf(const std::string& path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\'));
}

/// A probe or a creation is slow beside taking the next one: small blocks
/// spread a few hundred folders over every thread.
constexpr std::size_t kFoldersPerBlock = 2;

}  // namespace

// Repeated calls climb from `C:\d\a` to `C:\d`, then `C:`, then the empty view, which ends the
// upward loops below.
std::string_view ParentFolderOf(std::string_view path) {
  const std::size_t last = path.rfind('\\');
  if (last == std::string_view::npos || last + 1 >= path.size()) return {};
  return path.substr(0, last);
}

std::string ParentFolder(const std::string& path) { return std::string(ParentFolderOf(path)); }

void FoldersAhead::prepare(platform::FileSystem& fileSystem, ParallelSlices& slices,
                           const std::vector<std::string>& folders,
                           const std::unordered_set<std::string>& known, const FolderBounds& bounds,
                           const std::function<bool(const std::string&)>& taken) {
  _Found.clear();
  _Made.clear();
  const std::unordered_map<std::string, bool> probed =
      _probeFolders(fileSystem, slices, _candidatesOf(folders, known, bounds));
  _replayWalk(folders, known, bounds, probed, taken);
  _makeOuterFirst(fileSystem, slices);
}

std::vector<std::string> FoldersAhead::_candidatesOf(const std::vector<std::string>& folders,
                                                     const std::unordered_set<std::string>& known,
                                                     const FolderBounds& bounds) {
  std::vector<std::string> candidates;
  std::unordered_set<std::string> seen;
  for (const std::string& first : folders) {
    for (std::string folder = first; !folder.empty(); folder = ParentFolder(folder)) {
      // A folder seen before had its outer folders walked then, so the climb can stop: after
      // `d\a\b`, the folder `d\a\c` adds only itself. The insert stands last so that folders out
      // of bounds or known are not marked as seen.
      if (!bounds.holdsBelow(folder) || known.count(folder) > 0 || !seen.insert(folder).second) {
        break;
      }
      candidates.push_back(folder);
    }
  }
  return candidates;
}

std::unordered_map<std::string, bool> FoldersAhead::_probeFolders(
    platform::FileSystem& fileSystem, ParallelSlices& slices, std::vector<std::string> candidates) {
  // One char per folder, not `std::vector<bool>`, whose packed bits would make threads writing to
  // neighbours race.
  std::vector<char> isFolder(candidates.size(), 0);
  slices.run(
      candidates.size(),
      [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
          isFolder[i] = IsFolderAt(fileSystem, candidates[i]) ? 1 : 0;
        }
      },
      kFoldersPerBlock);
  std::unordered_map<std::string, bool> probed;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    probed.emplace(std::move(candidates[i]), isFolder[i] != 0);
  }
  return probed;
}

void FoldersAhead::_replayWalk(const std::vector<std::string>& folders,
                               const std::unordered_set<std::string>& known,
                               const FolderBounds& bounds,
                               const std::unordered_map<std::string, bool>& probed,
                               const std::function<bool(const std::string&)>& taken) {
  // Folders settled during this walk, found or about to be made; not the same as `Found::reached`,
  // which is about the copy loop.
  std::unordered_set<std::string> reached;
  std::vector<std::string> missing;
  for (const std::string& first : folders) {
    missing.clear();
    for (std::string folder = first; !folder.empty(); folder = ParentFolder(folder)) {
      if (!bounds.holdsBelow(folder) || known.count(folder) > 0 || reached.count(folder) > 0) {
        break;
      }
      const auto found = probed.find(folder);
      if (found == probed.end()) {
        // Dropping the whole chain keeps an inner folder from being made while the state of an
        // outer one is unknown.
        missing.clear();  // never probed: the loop does it
        break;
      }
      if (found->second) {
        // An existing folder gets a record but never enters `_Made`, so `undoUnreached` can not
        // remove it.
        _Found[folder].existed = true;
        reached.insert(folder);
        break;
      }
      missing.push_back(folder);
    }
    // The climb collected inner folders first, so going backwards makes outer ones first. With `d`
    // present and `d\a\b\c` wanted, a taken `d\a\b` leaves only `d\a` to be made here.
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
      if (taken(*folder)) break;
      _Found[*folder] = Found{};
      reached.insert(*folder);
      _Made.push_back(*folder);
    }
  }
}

void FoldersAhead::_makeOuterFirst(platform::FileSystem& fileSystem, ParallelSlices& slices) {
  // Each depth waits for the one above.
  std::vector<std::size_t> order(_Made.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<std::size_t> depths(_Made.size());
  for (std::size_t i = 0; i < _Made.size(); ++i) depths[i] = DepthOf(_Made[i]);
  // Indexes are sorted, so `_Made` keeps its own order: depths 3, 4, 3 give the order 0, 2, 1 and
  // two levels.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return depths[a] < depths[b]; });
  std::vector<Found*> results(_Made.size());
  // The map is looked up here, before the threads start, because `operator[]` may insert. The
  // pointers stay good, since an `unordered_map` does not move its elements.
  for (std::size_t i = 0; i < _Made.size(); ++i) results[i] = &_Found[_Made[i]];
  for (std::size_t level = 0; level < order.size();) {
    std::size_t end = level;
    while (end < order.size() && depths[order[end]] == depths[order[level]]) ++end;
    slices.run(
        end - level,
        [&](std::size_t first, std::size_t last) {
          for (std::size_t i = level + first; i < level + last; ++i) {
            const std::size_t made = order[i];
            // A failure is only recorded; folders further in are still tried and get an error of
            // their own.
            results[made]->error = MakeFolder(fileSystem, _Made[made]);
          }
        },
        kFoldersPerBlock);
    level = end;
  }
}

// The pointer is good until the next `prepare` or `undoUnreached`, and the caller sets `reached`
// through it.
FoldersAhead::Found* FoldersAhead::find(const std::string& folder) {
  if (_Found.empty()) return nullptr;
  const auto found = _Found.find(folder);
  return found == _Found.end() ? nullptr : &found->second;
}

void FoldersAhead::undoUnreached(platform::FileSystem& fileSystem) {
  // Every folder comes after the one that holds it.
  for (auto folder = _Made.rbegin(); folder != _Made.rend(); ++folder) {
    const Found& found = _Found[*folder];
    // Folders with an error were not made here, and reached ones belong to the copies by now; both
    // stay.
    if (!found.reached && found.error == 0) fileSystem.removeDirectory(*folder);
  }
  _Found.clear();
  _Made.clear();
}

}  // namespace deploycore
