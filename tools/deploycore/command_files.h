#pragma once

#include <optional>
#include <string>

namespace deploycore::cli {

/// The whole content of the command's input file `given` (a configuration
/// or transform file, a model file). Only a regular file (or a link to one)
/// is read: a device or a pipe might never end, or wait for ever for a
/// writer. Absent when it can not be read; `reason` says why.
std::optional<std::string> ReadInputFile(const std::string& given, std::string& reason);

/// Why a file can not be written at `given` (a path of the command line),
/// as far as can be told before writing: a folder stands there, or no folder
/// to hold it exists. Absent when nothing speaks against it.
std::optional<std::string> OutputFileProblem(const std::string& given);

/// Writes `text` as the whole content of the command's output file `given`
/// (a report, a merged document; the path as the user gave it). Nothing there
/// or a plain file: written beside it and moved into place, so that it holds
/// either the old content or the whole new one. A device, a pipe or a link
/// (/dev/null, /dev/stdout, NUL) is written through and stays what it is.
/// Absent when written; else why not.
std::optional<std::string> WriteOutputFile(const std::string& given, const std::string& text);

}  // namespace deploycore::cli
