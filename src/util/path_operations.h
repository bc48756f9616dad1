#pragma once

#include <cstddef>
#include <string>

namespace deploycore {

/// The longest path the path operations take and give: 32,767 characters, the
/// longest path Windows takes (through its `\\?\` form), on both builds, so
/// that a project publishes the same files on both. Shorter paths that a
/// system still refuses fail there, with its own error.
inline constexpr std::size_t kMaxPathLength = 32767;

/// Path operations on Windows path texts. All are pure and print nothing; a
/// failure gives the empty text. They answer as the Windows shell path
/// functions do (our own implementation of them, on both builds, since the
/// system's are limited to MAX_PATH), for paths of up to kMaxPathLength
/// characters: a longer input or result gives the empty text.

/// The path as the file system reads its separators: every `/` as `\` (a
/// Windows file name cannot hold `/`), a run of them as one, a leading `\\`
/// of a share kept. docs/manual.html => docs\manual.html ; a\\/b => a\b
std::string WithOneSeparator(std::string path);
/// The path up to and including its last `\`; unchanged without one.
/// C:\a\b.txt => C:\a\ ; C:\a\ => C:\a\ ; b.txt => b.txt
std::string RemoveFileName(const std::string& path);
/// The path without one leading ".\". .\.\a => .\a
std::string PathStripLeadingDot(const std::string& path);
/// The path without its last component. C:\a\b.txt => C:\a\ ; C:\a\b\ => C:\a\ .
std::string PathStripFile(const std::string& path);
/// The root (drive, share or `\`); "" when there is none.
std::string PathStripToRoot(const std::string& path);
/// The last component. C:\a\b.txt => b.txt ; C:\a\b\ => b\ .
std::string PathStripPath(const std::string& path);
/// The extension with its dot; "" when none. C:\a\web.config => .config
std::string PathExtension(const std::string& path);
/// `to` relative to `from`. C:\proj\ (dir) to C:\proj\src\ (dir) => .\src\ ;
/// another drive => `to` unchanged; from a drive root => ".\" + `to` without its root.
std::string PathRelativePathTo(const std::string& from, bool fromIsDirectory, const std::string& to,
                               bool toIsDirectory);
/// "." and ".." steps resolved; "" on failure.
std::string PathCanonicalize(const std::string& path);
/// The two joined; a fully qualified `path` stands for itself; "" on failure.
/// C:\p\ + bin\a.dll => C:\p\bin\a.dll
std::string PathCombine(const std::string& folder, const std::string& path);
/// The path with its extension replaced. web.config + .config.deploy => web.config.deploy
std::string PathRenameExtension(const std::string& path, const std::string& extension);
/// `more` appended as a further step; "" on failure.
std::string PathAppend(const std::string& path, const std::string& more);

}  // namespace deploycore
