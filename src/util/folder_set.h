#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace deploycore {

/// Folders (path texts ending with `\`) that a path is looked up against:
/// does it lie at or below one of them? A look-up tries the path's own
/// folders, so it costs the path's depth, not the number of folders.
class FolderSet {
 public:
  /// With `ignoreCase` names that differ only in letter case are one name.
  explicit FolderSet(bool ignoreCase) : _IgnoreCase(ignoreCase) {}

  /// Adds a folder; a text without the trailing `\` gets one.
  void add(std::string folder);
  bool empty() const { return _Folders.empty(); }
  /// True when `path` is one of the folders or lies below one.
  bool holdsAtOrAbove(std::string_view path) const;

 private:
  std::string _keyOf(std::string_view path) const;

  bool _IgnoreCase;
  std::unordered_set<std::string> _Folders;
};

}  // namespace deploycore
