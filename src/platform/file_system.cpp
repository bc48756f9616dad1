/*
 * Hands out the native file system unless an override is in place; overrides must end in reverse
 * order, each restoring its predecessor.
 */
#include "platform/file_system.h"

namespace platform {

namespace {
FileSystem* g_Current = nullptr;
}

FileSystem& CurrentFileSystem() { return g_Current ? *g_Current : NativeFileSystem(); }

FileSystemOverride::FileSystemOverride(FileSystem& replacement) : _Previous(g_Current) {
  g_Current = &replacement;
}

FileSystemOverride::~FileSystemOverride() { g_Current = _Previous; }

}  // namespace platform
