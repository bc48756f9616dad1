#pragma once

#include <optional>
#include <string>

#include "files/directory_selection.h"
#include "files/file_item.h"
#include "platform/file_system.h"

namespace deploycore {

class ParallelSlices;

/// True when one step of `pattern` is exactly `**`: locale\**\*.po, **\*.pdb.
bool HasAnyDepthStep(const std::string& pattern);

/// True when a step before the last holds a wildcard: src\*\a.txt,
/// lib\v?\*.tmp (trailing separators are no step).
bool HasWildcardFolderStep(const std::string& pattern);

/// True when `pattern` is selected step by step (SelectAtAnyDepth): it has a
/// `**` step or a wildcard in a folder step.
bool SelectsStepByStep(const std::string& pattern);

/// The entries that a pattern with `**` steps or wildcard folder steps names,
/// relative to `baseDir` unless fully qualified. `**` stands for no folder or
/// any number of nested plain folders; every other step names what it names
/// in its folder, one level (a name, or names by wildcards, matched as the
/// listing matches the last step). The last step names files, or with the name
/// of a plain folder that folder with everything below it, as a pattern
/// without `**` does; a last `**` takes everything below the folder before it.
///   locale\**\*.po => locale\de.po, locale\de\LC\app.po, ...
///   src\*\a.txt    => src\x\a.txt, src\y\a.txt (not src\a.txt, src\x\y\a.txt)
/// One walk below the steps before the first wildcard: each folder is listed
/// once at most, only the folders `walked` takes are entered (never a link),
/// and nothing at or below `keptOut`. Entries are named as CollectFiles names
/// them, breadth first; a folder that cannot be listed is noted in `gaps`.
/// With an `executor` (and a file system that takes calls from several
/// threads) the folders of each level are listed on its threads; the entries,
/// their order and the gaps are the same.
FileItems SelectAtAnyDepth(platform::FileSystem& fileSystem, const std::string& pattern,
                           const std::string& baseDir, const std::optional<std::string>& keptOut,
                           CollectionGaps* gaps = nullptr,
                           WalkedFolders walked = WalkedFolders::Plain,
                           ParallelSlices* executor = nullptr);

}  // namespace deploycore
