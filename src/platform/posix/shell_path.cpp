/*
 * Forwards each call, arguments and result unchanged, to the function of the same name in
 * `platform::emulated`. No state is kept here, so a change in path behaviour belongs there.
 */
#include "platform/shell_path.h"

#include "platform/shell_path_emulation.h"

// POSIX has no shell path functions: our own implementation of their
// documented behaviour does the work.
namespace platform::shell {

bool StripToRoot(char* path) { return emulated::StripToRoot(path); }

void StripPath(char* path) { emulated::StripPath(path); }

const char* FindExtension(const char* path) { return emulated::FindExtension(path); }

// Without the directory bit (16), a path's last component is dropped before comparing: from folder
// C:\a\b to file C:\a\c\f.txt gives ..\c\f.txt.
bool RelativePathTo(char* out, const char* from, std::uint32_t fromAttr, const char* to,
                    std::uint32_t toAttr) {
  return emulated::RelativePathTo(out, from, fromAttr, to, toAttr);
}

bool Canonicalize(char* out, const char* path) { return emulated::Canonicalize(out, path); }

char* Combine(char* out, const char* directory, const char* file) {
  return emulated::Combine(out, directory, file);
}

std::string CombineText(const char* directory, const char* file) {
  return emulated::CombineText(directory, file);
}

bool RenameExtension(char* path, const char* extension) {
  return emulated::RenameExtension(path, extension);
}

// Leading separators of a non-UNC `more` are dropped first: C:\a with \b gives C:\a\b, where
// Combine gives C:\b.
bool Append(char* path, const char* more) { return emulated::Append(path, more); }

bool AddExtension(char* path, const char* extension) {
  return emulated::AddExtension(path, extension);
}

void RemoveExtension(char* path) { emulated::RemoveExtension(path); }

}  // namespace platform::shell
