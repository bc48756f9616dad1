#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "files/file_item.h"
#include "files/file_list.h"

namespace deploycore {

/// The entries of a list by their relative names exactly as spelled, for the
/// look-ups that must not ignore letter case (where the file system keeps
/// A.txt and a.txt apart). Made on the first look-up; the list must outlive
/// it and stay unchanged.
class ExactRelNames {
 public:
  explicit ExactRelNames(const FileList& list) : _List(list) {}

  /// The first entry named exactly `relName`, or nullptr.
  FileItemPtr find(const std::string& relName) const;

 private:
  const FileList& _List;
  mutable bool _Made = false;
  mutable std::unordered_map<std::string, FileItemPtr> _ByName;
};

}  // namespace deploycore
