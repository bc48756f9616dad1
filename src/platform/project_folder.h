#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// The project folder a host named, as a native path that the file system
/// can read (both backends read only full paths): a relative folder ("proj",
/// "./proj", on Windows also "C:proj") is taken in the process's current
/// folder, its "." and ".." steps resolved. A blank text, and a folder whose
/// current folder can not be read, stay as given (and then name nothing).
/// The trailing separator is not added here.
std::string FullProjectFolder(std::string_view nativeFolder);

/// True for the error codes by which a path names nothing: no such file or
/// folder, at its end or on the way (ENOENT; ERROR_FILE_NOT_FOUND,
/// ERROR_PATH_NOT_FOUND).
bool IsNotFoundError(std::uint32_t code);

}  // namespace platform
