#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_item.h"
#include "files/folded_name_index.h"
#include "util/parallel_slices.h"

namespace deploycore {

/// An ordered list of entries that refuses a second entry with the same fully
/// qualified name (letter case ignored), with look-ups by relative and fully
/// qualified name. Positions start at 1; 0 means not found.
///
/// Look-ups go through letter-case-folded indexes (the first entry in list
/// order wins), so they cost O(1) on average and copy no name. Each index is
/// brought up to date by the first look-up that needs it, so a list that is
/// only searched by relative name never indexes its fully qualified names.
/// The names of an entry must not change while a list holds it.
class FileList {
 public:
  FileList();
  /// Takes over `files` as they are, duplicates included.
  explicit FileList(FileItems files);

  const FileItems& getFiles() const { return _Files; }
  int len() const { return static_cast<int>(_Files.size()); }
  /// The entry at `position` (1 to len()); nullptr outside that range.
  const FileItemPtr& get(int position) const;

  int seekRelName(const std::string& relName) const;
  int seekRelName(const PartedName& relName) const;
  int seekFQName(const std::string& fqName) const;
  int seek(const FileItem& entry) const;
  /// Appends `entry` unless an entry with its fully qualified name is present.
  FileList& add(const FileItemPtr& entry);
  /// Appends `entry`, which `seek` has just found absent, without seeking it
  /// again.
  FileList& addAbsent(const FileItemPtr& entry);
  /// `add` of every entry of `other`, in order.
  FileList& append(const FileList& other);
  bool find(const FileItem& entry) const;
  bool findFQName(const std::string& fqName) const;
  /// The first entry with this relative name, or nullptr.
  FileItemPtr getRelName(const std::string& relName) const;
  FileItemPtr getRelName(const PartedName& relName) const;
  /// Brings the relative-name index up to date now, for `seekIndexedRelName`,
  /// the names' hashes worked out on the threads of `slices`.
  const FileList& indexRelNames(ParallelSlices& slices) const;
  /// `seekRelName` on the index as `indexRelNames` left it, with the caller's
  /// guess of the next position (FoldedNameIndex::findFrom): it changes
  /// nothing, so threads may share the list through it while it stays as it is.
  int seekIndexedRelName(std::string_view relName, int& lastFound) const;
  /// Makes room for `count` entries, and for them in the index of fully
  /// qualified names (both readied on the threads of `slices` when given).
  FileList& reserve(std::size_t count, ParallelSlices* slices = nullptr);
  /// Empties the list, its entries let go of on the threads of `slices`.
  FileList& release(ParallelSlices& slices);

  /// The hashes of the fully qualified names of `entries` as these lists
  /// find them, worked out on the threads of `slices`: a list that takes a
  /// long sequence of entries then looks each up with one probe.
  static std::vector<std::uint32_t> fqHashesOf(const FileItems& entries, ParallelSlices& slices);
  static std::uint32_t fqHashOf(const FileItem& entry);
  /// Fetches the index slot of a hash (fqHashesOf) into the cache.
  void prefetchFQHash(std::uint32_t hash) const;
  /// `seek` of `entry`, whose fully qualified name has the hash `hash`.
  int seekHashed(const FileItem& entry, std::uint32_t hash) const;
  /// The position of the entry with the fully qualified name of `entry`
  /// (hash `hash`); when there is none, appends `entry` and gives 0.
  int addUnlessPresent(const FileItemPtr& entry, std::uint32_t hash);

 private:
  /// Indexes the entries that `index` does not hold yet, in list order.
  void _catchUp(FoldedNameIndex& index, int& indexed) const;

  FileItems _Files;
  mutable FoldedNameIndex _ByFQName;
  mutable FoldedNameIndex _ByRelName;
  mutable int _FQIndexed = 0;   ///< entries that _ByFQName holds: the first ones
  mutable int _RelIndexed = 0;  ///< entries that _ByRelName holds: the first ones
};

}  // namespace deploycore
