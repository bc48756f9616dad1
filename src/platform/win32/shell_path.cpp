/*
 * Forwards the shell path calls to Shlwapi's ANSI functions and turns their BOOL results into
 * bool. Most calls edit or fill a buffer owned by the caller, which Shlwapi takes to hold MAX_PATH
 * characters. CombineText instead brings its own buffer and returns a string.
 */
#include "platform/shell_path.h"

#include <shlwapi.h>
#include <windows.h>

// The ANSI shell path functions of Shlwapi, linked in the usual way.
namespace platform::shell {

bool StripToRoot(char* path) { return PathStripToRootA(path) != FALSE; }

void StripPath(char* path) { PathStripPathA(path); }

const char* FindExtension(const char* path) { return PathFindExtensionA(path); }

// The directory attribute in fromAttr makes `from` itself the starting folder; without it the last
// part counts as a file name.
bool RelativePathTo(char* out, const char* from, std::uint32_t fromAttr, const char* to,
                    std::uint32_t toAttr) {
  return PathRelativePathToA(out, from, fromAttr, to, toAttr) != FALSE;
}

bool Canonicalize(char* out, const char* path) { return PathCanonicalizeA(out, path) != FALSE; }

char* Combine(char* out, const char* directory, const char* file) {
  return PathCombineA(out, directory, file);
}

// A failed join comes back as an empty text, not as null.
std::string CombineText(const char* directory, const char* file) {
  char buffer[kMaxPath] = {};
  return PathCombineA(buffer, directory, file) ? std::string(buffer) : std::string();
}

bool RenameExtension(char* path, const char* extension) {
  return PathRenameExtensionA(path, extension) != FALSE;
}

bool Append(char* path, const char* more) { return PathAppendA(path, more) != FALSE; }

bool AddExtension(char* path, const char* extension) {
  return PathAddExtensionA(path, extension) != FALSE;
}

void RemoveExtension(char* path) { PathRemoveExtensionA(path); }

}  // namespace platform::shell
