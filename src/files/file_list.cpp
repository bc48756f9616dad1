/*
 * Holds the entries in one vector and answers name look-ups from two hash indexes that are filled
 * on demand. A plain add just pushes onto the vector; a later seek runs _catchUp, which indexes
 * the tail its index has not seen, before it probes. Const look-ups therefore write to mutable
 * indexes and counts, so threads must not run them on one list at once. The path for threads is
 * indexRelNames first, then seekIndexedRelName, which leaves out the catch-up.
 */
#include "files/file_list.h"

#include <string>
#include <utility>
#include <vector>

#include "files/entry_release.h"
#include "util/room_on_workers.h"

namespace deploycore {

namespace {

PartedName FQNameOf(const FileItem& entry) { return entry.FQName(); }
PartedName RelNameOf(const FileItem& entry) { return entry.RelName(); }

/// The hashes that `index` records `files` by, from index `first` on (0 for
/// no entry), worked out on the threads of `slices`.
std::vector<std::uint32_t> HashesOf(const FoldedNameIndex& index, const FileItems& files,
                                    std::size_t first, ParallelSlices& slices) {
  // `first` must not exceed the number of files, or the unsigned subtraction wraps to a huge size.
  std::vector<std::uint32_t> hashes(files.size() - first);
  slices.run(hashes.size(), [&](std::size_t from, std::size_t end) {
    // One buffer per slice: threads must not share it, while the names within a slice can reuse
    // it.
    std::string buffer;
    for (std::size_t i = from; i < end; ++i) {
      const FileItemPtr& entry = files[first + i];
      hashes[i] = entry ? index.hashOf(*entry, buffer) : 0;
    }
  });
  return hashes;
}

}  // namespace

FileList::FileList() : _ByFQName(&FQNameOf), _ByRelName(&RelNameOf) {}

FileList::FileList(FileItems files)
    : _Files(std::move(files)), _ByFQName(&FQNameOf), _ByRelName(&RelNameOf) {}

const FileItemPtr& FileList::get(int position) const {
  // Handed out by reference, so this null pointer has to outlive the call.
  static const FileItemPtr kNone;
  if (position < 1 || position > len()) return kNone;
  return _Files[static_cast<std::size_t>(position - 1)];
}

int FileList::seekRelName(const std::string& relName) const {
  return seekRelName(PartedName(relName));
}

int FileList::seekFQName(const std::string& fqName) const {
  _catchUp(_ByFQName, _FQIndexed);
  return _ByFQName.find(_Files, fqName);
}

int FileList::seek(const FileItem& entry) const {
  _catchUp(_ByFQName, _FQIndexed);
  return _ByFQName.find(_Files, entry.FQName());
}

int FileList::seekRelName(const PartedName& relName) const {
  _catchUp(_ByRelName, _RelIndexed);
  return _ByRelName.find(_Files, relName);
}

FileItemPtr FileList::getRelName(const PartedName& relName) const {
  const int position = seekRelName(relName);
  return position > 0 ? get(position) : nullptr;
}

const FileList& FileList::indexRelNames(ParallelSlices& slices) const {
  if (_RelIndexed == len()) return *this;
  const std::vector<std::uint32_t> hashes =
      HashesOf(_ByRelName, _Files, static_cast<std::size_t>(_RelIndexed), slices);
  // Positions count from 1 and hashes[0] belongs to the first new one: with 3 of 10 entries
  // indexed, positions 4 to 10 go in with 7 hashes.
  _ByRelName.insertAllHashed(_Files, _RelIndexed + 1, len(), hashes.data(), &slices);
  _RelIndexed = len();
  return *this;
}

int FileList::seekIndexedRelName(std::string_view relName, int& lastFound) const {
  return _ByRelName.findFrom(_Files, relName, lastFound);
}

FileList& FileList::release(ParallelSlices& slices) {
  // Replacing the whole list afterwards also sets both indexed counts back to 0, so entries added
  // later are indexed from position 1.
  ReleaseEntries(_Files, slices);
  *this = FileList();
  return *this;
}

FileList& FileList::reserve(std::size_t count, ParallelSlices* slices) {
  ReserveOnWorkers(_Files, count, slices);
  _ByFQName.reserve(count, slices);
  return *this;
}

std::vector<std::uint32_t> FileList::fqHashesOf(const FileItems& entries, ParallelSlices& slices) {
  return HashesOf(FoldedNameIndex(&FQNameOf), entries, 0, slices);
}

std::uint32_t FileList::fqHashOf(const FileItem& entry) {
  std::string buffer;
  return FoldedNameIndex(&FQNameOf).hashOf(entry, buffer);
}

void FileList::prefetchFQHash(std::uint32_t hash) const { _ByFQName.prefetch(hash); }

int FileList::seekHashed(const FileItem& entry, std::uint32_t hash) const {
  _catchUp(_ByFQName, _FQIndexed);
  return _ByFQName.findHashed(_Files, entry, hash);
}

int FileList::addUnlessPresent(const FileItemPtr& entry, std::uint32_t hash) {
  _catchUp(_ByFQName, _FQIndexed);
  // Records the position the entry is about to take, so the push_back has to follow and the count
  // has to move with it; otherwise the next _catchUp would insert the entry a second time. With 4
  // entries it records 5, and _FQIndexed becomes 5.
  const int present = _ByFQName.findOrRecord(_Files, *entry, len() + 1, hash);
  if (present != 0) return present;
  _Files.push_back(entry);
  _FQIndexed = len();
  return 0;
}

FileList& FileList::add(const FileItemPtr& entry) {
  if (!entry || seek(*entry) > 0) return *this;
  _Files.push_back(entry);
  return *this;
}

FileList& FileList::addAbsent(const FileItemPtr& entry) {
  if (entry) _Files.push_back(entry);
  return *this;
}

FileList& FileList::append(const FileList& other) {
  // By position over a fixed count, so that appending a list to itself is safe.
  const int count = other.len();
  for (int position = 1; position <= count; ++position) add(other.get(position));
  return *this;
}

bool FileList::find(const FileItem& entry) const { return seek(entry) > 0; }

bool FileList::findFQName(const std::string& fqName) const { return seekFQName(fqName) > 0; }

FileItemPtr FileList::getRelName(const std::string& relName) const {
  return getRelName(PartedName(relName));
}

// Comparing counts is enough because the list grows at its end alone and release starts both
// counts afresh.
void FileList::_catchUp(FoldedNameIndex& index, int& indexed) const {
  if (indexed == len()) return;
  // In list order, so that the first entry of a name keeps its place.
  index.insertAll(_Files, indexed + 1, len());
  indexed = len();
}

}  // namespace deploycore
