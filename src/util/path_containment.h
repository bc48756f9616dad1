#pragma once

#include <string>

namespace deploycore {

/// True when `path`, with its "." and ".." steps resolved, lies below `folder`
/// (which need not end with `\`), compared step by step, letter case ignored.
/// `\` and `/` both part steps, as the file systems read them.
/// The folder itself, a relative path, or a ".." above the root never do.
///   C:\d\win32\bin\a.dll in C:\d\win32 => true ; C:\d\win32x\a in C:\d\win32 => false
///   C:\d\win32\..\a in C:\d\win32 => false ; D:\lib\a.dll in C:\d\win32 => false
///   C:\d\win32\a/../../b in C:\d\win32 => false
bool LiesStrictlyBelow(const std::string& path, const std::string& folder);

/// As `LiesStrictlyBelow`, and true for the folder itself too:
///   C:\d\.\win32 in C:\d\win32 => true
bool LiesAtOrBelow(const std::string& path, const std::string& folder);

/// A folder that many paths are checked against, read once: each check then
/// reads only the path. Says what LiesStrictlyBelow and LiesAtOrBelow say.
///
///   const FolderBounds destination(destinationDir);
///   for (const std::string& place : places) if (!destination.holdsBelow(place)) ...
class FolderBounds {
 public:
  explicit FolderBounds(std::string folder);

  /// LiesStrictlyBelow(path, folder).
  bool holdsBelow(const std::string& path) const { return _contains(path, true); }
  /// LiesAtOrBelow(path, folder).
  bool holdsAtOrBelow(const std::string& path) const { return _contains(path, false); }

 private:
  bool _contains(const std::string& path, bool strictly) const;

  std::string _Folder;
  bool _Resolvable = false;  ///< fully qualified, never above its root
  bool _Climbs = false;      ///< a step climbs: paths are compared resolved
};

/// A path that stands for itself without the process's current folder (or,
/// on Windows, its current drive): C:\a, \\server\share\a; on POSIX \home\a.
bool IsFullyQualified(const std::string& path);

}  // namespace deploycore
