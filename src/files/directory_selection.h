#pragma once

#include <optional>
#include <string>

#include "files/file_item.h"
#include "platform/file_system.h"

namespace deploycore {

/// True when the path holds a "?" or a "*" anywhere.
bool HasWildcard(const std::string& path);
/// One new entry per listed row except "." and "..", in listing order; only
/// Name, WriteDate, WriteTime, Attr and the write stamp are filled.
FileItems ExecuteSelection(platform::FileSystem& fileSystem, const std::string& mask,
                           const std::optional<std::string>& selection = std::nullopt);
/// The entries of one listing with FQName and RelName; folder names end with `\`.
FileItems SelectDirectory(platform::FileSystem& fileSystem, const std::string& folderPath,
                          const std::string& baseDir, const std::optional<std::string>& selection);
/// The files that a path names or its pattern matches in its one folder.
/// C:\proj\bin\*.dll with base C:\proj\ gives C:\proj\bin\app.dll, .\bin\app.dll
/// Both names start from the path's folder part, so C:\proj\bin\ gives the same.
FileItems SelectFile(platform::FileSystem& fileSystem, const std::string& filePath,
                     const std::string& baseDir);
/// For a folder, every entry below it (breadth first, subfolders before their
/// content); for anything else, SelectFile.
FileItems CollectFiles(platform::FileSystem& fileSystem, const std::string& path,
                       const std::string& baseDir);

}  // namespace deploycore
