#pragma once

#include <string>

namespace deploycore {

/// Where an entry lands in a destination folder: the folder combined with the
/// entry's relative name. A relative name from outside the project folder
/// (..\lib\a.dll, or a whole path on another drive) leads out of the folder;
/// `LiesStrictlyBelow` tells.
std::string DestinationPlaceOf(const std::string& destinationDir, const std::string& relName);

/// True when `path`, with its "." and ".." steps resolved, lies below `folder`
/// (which need not end with `\`), compared step by step, letter case ignored.
/// The folder itself, a relative path, or a ".." above the root never do.
///   C:\d\win32\bin\a.dll in C:\d\win32 => true ; C:\d\win32x\a in C:\d\win32 => false
///   C:\d\win32\..\a in C:\d\win32 => false ; D:\lib\a.dll in C:\d\win32 => false
bool LiesStrictlyBelow(const std::string& path, const std::string& folder);

}  // namespace deploycore
