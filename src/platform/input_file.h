#pragma once

#include <optional>
#include <string>

namespace platform {

/// Why a command's input file (a model file, a configuration or transform
/// file) was not read.
enum class InputProblem {
  None,
  NoSuchFile,
  Folder,
  NotRegularFile,  ///< a device, a pipe or a socket, which might never end
  Unreadable,
};

/// The whole content of an input file, or why there is none.
struct InputFile {
  std::optional<std::string> bytes;
  InputProblem problem = InputProblem::None;
};

/// Reads the file at the native path `native` (relative to the current folder
/// when it is relative) whole. Only a regular file, or a link to one, is read:
/// what is opened is looked at before a byte is read, so that a pipe put
/// there meanwhile is not waited on.
InputFile ReadInputFile(const std::string& native);

}  // namespace platform
