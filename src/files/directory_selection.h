#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/collection_gaps.h"
#include "files/file_item.h"
#include "platform/file_attributes.h"
#include "platform/file_system.h"
#include "platform/host_objects.h"

namespace deploycore {

class ParallelSlices;

/// True when the path holds a "?" or a "*" anywhere.
bool HasWildcard(const std::string& path);

/// The folders a walk goes into: plain ones only (a folder and nothing else),
/// or read-only ones too. Links, junctions and hidden folders are never
/// walked.
enum class WalkedFolders { Plain, PlainAndReadOnly };
/// True for a folder (by its attributes) that a walk of this kind goes into;
/// others are neither named as folders nor walked.
bool IsWalkedFolder(platform::FileAttributes attributes, WalkedFolders walked);

/// `count` new entries in one block, which all their pointers share.
FileItems NewEntryBlock(std::size_t count);
/// Fills an entry from its listing's row as ExecuteSelection does, with
/// `name` (the row's) as its own name; the entry is still to be named.
void FillFromRow(FileItem& entry, const platform::DirectoryRow& row, std::string name);
/// The same from a walk's row of a file.
void FillFromRow(FileItem& entry, const platform::ListedFileRow& row, std::string name);

/// One new entry per listed row except "." and "..", in listing order; only
/// Name, WriteDate, WriteTime, Attr and the write stamp are filled. `gaps`,
/// when given, receives what the listing could not give as rows.
FileItems ExecuteSelection(platform::FileSystem& fileSystem, const std::string& mask,
                           const std::optional<std::string>& selection = std::nullopt,
                           platform::ListingGaps* gaps = nullptr);
/// The entries of one listing with FQName and RelName; the names of the
/// folders `walked` takes end with `\`.
FileItems SelectDirectory(platform::FileSystem& fileSystem, const std::string& folderPath,
                          const std::string& baseDir, const std::optional<std::string>& selection,
                          CollectionGaps* gaps = nullptr,
                          WalkedFolders walked = WalkedFolders::Plain);
/// The files that a path names or its pattern matches in its one folder.
/// C:\proj\bin\*.dll with base C:\proj\ gives C:\proj\bin\app.dll, .\bin\app.dll
/// Both names start from the path's folder part, so C:\proj\bin\ gives the same.
FileItems SelectFile(platform::FileSystem& fileSystem, const std::string& filePath,
                     const std::string& baseDir, CollectionGaps* gaps = nullptr);
/// The one file that `filePath` names, read as a name (a `*` or `?` in it is
/// a character of the name), named as SelectFile names it; empty when no
/// file has that name.
FileItems SelectNamedFile(platform::FileSystem& fileSystem, const std::string& filePath,
                          const std::string& baseDir);
/// For a folder, every entry below it (breadth first, subfolders before their
/// content; see WalkFolders for `executor`); for anything else, SelectFile. A
/// folder that cannot be listed is noted in `gaps` (when given) and the walk
/// goes on with the next one.
FileItems CollectFiles(platform::FileSystem& fileSystem, const std::string& path,
                       const std::string& baseDir, CollectionGaps* gaps = nullptr,
                       WalkedFolders walked = WalkedFolders::Plain,
                       ParallelSlices* executor = nullptr);

}  // namespace deploycore
