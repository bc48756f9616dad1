#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace deploycore {

/// How a copy ended.
struct CopyOutcome {
  std::uint32_t error = 0;     ///< 0, or the operating system's error code
  bool sourceChanged = false;  ///< the source changed while it was copied
  std::uint64_t bytes = 0;     ///< what a whole copy wrote
  bool copied() const { return error == 0 && !sourceChanged; }
};

/// True when a folder is at `path`: read-only, hidden and system folders
/// too, a link (or junction) to one only with `linkAccepted`.
bool IsFolderAt(platform::FileSystem& fileSystem, const std::string& path,
                bool linkAccepted = false);

/// Creates the folder `path` (one level; its parent must exist). A folder
/// that stands there when the creation fails counts as made: another process
/// (a second run, another configuration's run) made it meanwhile. 0, or the
/// creation's error code.
std::uint32_t MakeFolder(platform::FileSystem& fileSystem, const std::string& path);

/// Copies `source` over `target`, keeping the source's last-write time. The
/// copy is made beside the target and moved into place only when complete,
/// so a failure leaves the old target (or none), never a partial one. Nor
/// does a torn copy take its place: when the source's size or last-write
/// time after the copy differs from before it (another program rewrote it
/// meanwhile, perhaps restoring its old time at the end), or the copy's size
/// from the source's, the copy is discarded and `sourceChanged` set.
CopyOutcome CopyFileReplacing(platform::FileSystem& fileSystem, const std::string& source,
                              const std::string& target);

/// The whole content of a file, byte for byte; absent on failure, with the
/// error code in `error` (0 on success).
std::optional<std::string> ReadWholeFile(platform::FileSystem& fileSystem, const std::string& path,
                                         std::uint32_t& error);

/// Writes `text` as the whole content of `path`, replacing the file as a whole
/// (written beside it, then moved into place). With `timeOf`, the file takes
/// that file's last-write time before it is moved into place. Sets `error` to
/// 0 or the operating system's error code; true when it is 0.
bool WriteWholeFile(platform::FileSystem& fileSystem, const std::string& path,
                    const std::string& text, std::uint32_t& error, const std::string& timeOf = {});

/// Moves a finished temporary file (its library path) into the place of its
/// target: 0, or the error code.
using MoveIntoPlace = std::function<std::uint32_t(const std::string& temporary)>;

/// WriteWholeFile with the last step made by `moveIn` instead of
/// moveFileReplacing; the temporary file is deleted when it fails.
bool WriteWholeFile(platform::FileSystem& fileSystem, const std::string& path,
                    const std::string& text, std::uint32_t& error, const MoveIntoPlace& moveIn);

}  // namespace deploycore
