#pragma once

#include <cstdint>
#include <string>

namespace platform::shell {

/// The shell path functions, with the buffers and results of their Windows
/// ANSI forms (PathStripToRootA and the rest). Output and in-place buffers hold
/// at least `kMaxPath` characters. The win32 backend calls Shlwapi; the POSIX
/// backend calls our own implementation of their documented behaviour
/// (shell_path_emulation.h), so both give the same answers.
constexpr int kMaxPath = 260;
constexpr std::uint32_t kAttributeDirectory = 16;
constexpr std::uint32_t kAttributeNormal = 128;

bool StripToRoot(char* path);
void StripPath(char* path);
const char* FindExtension(const char* path);
bool RelativePathTo(char* out, const char* from, std::uint32_t fromAttr, const char* to,
                    std::uint32_t toAttr);
bool Canonicalize(char* out, const char* path);
char* Combine(char* out, const char* directory, const char* file);
/// What Combine writes, as a text: "" when it fails.
std::string CombineText(const char* directory, const char* file);
bool RenameExtension(char* path, const char* extension);
bool Append(char* path, const char* more);
bool AddExtension(char* path, const char* extension);
void RemoveExtension(char* path);

}  // namespace platform::shell
