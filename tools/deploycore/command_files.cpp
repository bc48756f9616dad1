/*
 * Reads a command's input files whole and writes its output files, turning failures into short
 * reasons for the user. Paths arrive as typed, are made absolute and are converted between the
 * native form and the `\` form of the library's file system. Writing first runs the same look that
 * can be made on its own beforehand, then either writes through the target or moves a finished
 * temporary file into place.
 */
#include "command_files.h"

#include <cstdint>

#include "platform/file_system.h"
#include "platform/input_file.h"
#include "platform/native_path.h"
#include "platform/output_file.h"
#include "platform/project_folder.h"
#include "utf8_path.h"
#include "util/file_helpers.h"

namespace deploycore::cli {

std::optional<std::string> ReadInputFile(const std::string& given, std::string& reason) {
  platform::InputFile file = platform::ReadInputFile(given);
  switch (file.problem) {
    case platform::InputProblem::None:
      // The move is explicit because `bytes` is a member: returning it plainly would copy the
      // whole content.
      return std::move(file.bytes);
    case platform::InputProblem::NoSuchFile:
      reason = "no such file";
      break;
    case platform::InputProblem::Folder:
      reason = "it is a folder";
      break;
    case platform::InputProblem::NotRegularFile:
      reason = "it is not a regular file (a device, a pipe or a socket)";
      break;
    case platform::InputProblem::Unreadable:
      reason = "it can not be read";
      break;
  }
  return std::nullopt;
}

std::optional<std::string> OutputFileProblem(const std::string& given) {
  platform::FileSystem& fileSystem = platform::NativeFileSystem();
  std::uint32_t error = 0;
  const std::optional<std::string> absolute = platform::AbsoluteNativePath(given, error);
  if (!absolute) return fileSystem.errorText(error);
  const std::string path = platform::FromNativePath(Utf8Text(PathOf(*absolute).lexically_normal()));
  // Windows answers "access denied" for a folder, Linux "is a directory".
  if (fileSystem.attributes(path).isFolder()) return std::string("it is a folder");
  // For `C:\out\report.json` the cut is 6 and the folder asked about is `C:\out\`. A file directly
  // below a leading `\` has cut 0 and needs no look.
  const std::size_t cut = path.find_last_of('\\', path.size() - 1);
  if (cut == std::string::npos || cut == 0) return std::nullopt;
  const platform::FileAttributes folder = fileSystem.attributes(path.substr(0, cut + 1));
  // Only "not found" counts as a missing folder; after another error the write itself is left to
  // tell the reason.
  if (!folder.exists() && platform::IsNotFoundError(fileSystem.lastError())) {
    return std::string("the folder to hold it does not exist");
  }
  return std::nullopt;
}

std::optional<std::string> WriteOutputFile(const std::string& given, const std::string& text) {
  platform::FileSystem& fileSystem = platform::NativeFileSystem();
  if (std::optional<std::string> problem = OutputFileProblem(given)) return problem;
  std::uint32_t error = 0;
  const std::optional<std::string> absolute = platform::AbsoluteNativePath(given, error);
  if (!absolute) return fileSystem.errorText(error);
  const std::string& native = *absolute;
  // Judged again when another program changes the place between the look
  // and the move; a place that keeps changing fails.
  constexpr int kLooks = 3;
  for (int look = 0; look < kLooks; ++look) {
    platform::OutputTarget target(native);
    if (target.getPlace() == platform::OutputPlace::Other) {
      error = target.writeThrough(text);
      break;
    }
    if (WriteWholeFile(fileSystem, platform::FromNativePath(native), text, error,
                       [&target](const std::string& temporary) {
                         return target.moveIn(platform::ToNativePath(temporary));
                       })) {
      return std::nullopt;
    }
    // Only a changed place is worth another look, with a fresh OutputTarget; after the third, that
    // error is what the caller gets.
    if (error != platform::ChangedOutputError()) break;
  }
  if (error == 0) return std::nullopt;
  return fileSystem.errorText(error);
}

}  // namespace deploycore::cli
