#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/file_system.h"
#include "util/parallel_slices.h"
#include "util/path_containment.h"

namespace deploycore {

/// The folder that holds `path`, without its trailing `\`; "" when there is
/// no shorter one (a root, or a path without a separator). The folder part
/// ends at the last `\`: the shell's file-name search also stops at a `:`,
/// which on POSIX may stand inside a name (12:00.log) and would make a folder
/// "12" on the way. For the paths Windows can name, both agree.
std::string_view ParentFolderOf(std::string_view path);
/// The same, as a string of its own.
std::string ParentFolder(const std::string& path);

/// The folders that the copies ahead need, probed and made together on
/// several threads before the copies reach them: made one by one in the
/// order of the copies, each folder would hold up every worker behind it.
/// What a folder's probe and creation found is kept here, and the copy loop
/// tells it in order when it reaches the first file of that folder, so the
/// lines and results are those of making it then. Folders that the loop does
/// not reach (it stopped at a failure or an interrupt) are removed again.
///
///   FoldersAhead ahead;
///   ahead.prepare(fileSystem, slices, folders, known, bounds, taken);
///   if (const FoldersAhead::Found* found = ahead.find(folder)) ...
///   ahead.undoUnreached(fileSystem);
class FoldersAhead {
 public:
  /// What became of one folder.
  struct Found {
    bool existed = false;     ///< a folder was there already: nothing made
    std::uint32_t error = 0;  ///< made (0), or why not
    bool reached = false;     ///< the copy loop has told it
  };

  /// Probes and makes the folders that `folders` (the folders of the copies
  /// ahead, in the order of the copies) need below `bounds`, up to the first
  /// in `known` or found to exist, outermost first, the way the copy loop
  /// would one by one. A folder for which `taken` is true (a copy ahead or
  /// in flight lands at its place, so its order against that copy matters)
  /// is left to the copy loop, and so is everything below it. Forgets what
  /// an earlier call found.
  void prepare(platform::FileSystem& fileSystem, ParallelSlices& slices,
               const std::vector<std::string>& folders,
               const std::unordered_set<std::string>& known, const FolderBounds& bounds,
               const std::function<bool(const std::string&)>& taken);

  /// What was found of `folder`, or nothing when it was left to the loop.
  Found* find(const std::string& folder);

  /// Removes, deepest first, the folders made here that the loop has not
  /// reached; they are empty, being newer than any copy.
  void undoUnreached(platform::FileSystem& fileSystem);

 private:
  /// Every folder the loop might probe for `folders`, each once.
  static std::vector<std::string> _candidatesOf(const std::vector<std::string>& folders,
                                                const std::unordered_set<std::string>& known,
                                                const FolderBounds& bounds);
  /// Whether each candidate is a folder, probed on several threads.
  static std::unordered_map<std::string, bool> _probeFolders(platform::FileSystem& fileSystem,
                                                             ParallelSlices& slices,
                                                             std::vector<std::string> candidates);
  /// The loop's walk, replayed in order: upwards to the first folder known
  /// or found, then what is missing, outermost first, into `_Made`.
  void _replayWalk(const std::vector<std::string>& folders,
                   const std::unordered_set<std::string>& known, const FolderBounds& bounds,
                   const std::unordered_map<std::string, bool>& probed,
                   const std::function<bool(const std::string&)>& taken);
  /// Makes the folders of `_Made` on several threads, outer folders before
  /// inner ones.
  void _makeOuterFirst(platform::FileSystem& fileSystem, ParallelSlices& slices);

  std::unordered_map<std::string, Found> _Found;
  /// The folders made (or tried), outermost first.
  std::vector<std::string> _Made;
};

}  // namespace deploycore
