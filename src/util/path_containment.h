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

/// A path that stands for itself without the process's current folder (or,
/// on Windows, its current drive): C:\a, \\server\share\a; on POSIX \home\a.
bool IsFullyQualified(const std::string& path);

}  // namespace deploycore
