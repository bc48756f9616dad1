#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// What stands at a place that a command writes its output to (a report, a
/// merged document), looked at without following a link.
enum class OutputPlace {
  Nothing,      ///< nothing yet
  RegularFile,  ///< a plain file, which may be replaced as a whole
  Folder,
  Other,  ///< a device, a pipe, a socket or a link: written through, never replaced
};

/// The place at the native path `native` (relative to the current folder
/// when it is relative), opened once as it stands, without following a link,
/// and judged by what was opened: a device or pipe found there is written
/// through that very handle, so another program that puts something else at
/// the name meanwhile gets nothing written through it; and a finished file
/// takes the place only of the regular file found there, or of nothing.
class OutputTarget {
 public:
  explicit OutputTarget(const std::string& native);
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  OutputPlace getPlace() const { return _Place; }

  /// Writes `bytes` through what was opened (place Other): a device stays a
  /// device, a link stays a link and its file gets the bytes; nothing is made
  /// there. 0, or the operating system's error code (of the open, a short
  /// write or the close: a full disk is a failure).
  std::uint32_t writeThrough(std::string_view bytes);

  /// Moves the finished file at the native path `temporary` (in the same
  /// folder) into the place: over the regular file that stands there, or to
  /// where nothing stands. Anything else found there at the move (a link, a
  /// device or a folder another program put there since) is left as it is,
  /// and so is the temporary file: then ChangedOutputError(). A place that
  /// was a folder when judged fails as a move onto a folder does. Otherwise
  /// 0, or the operating system's error code.
  std::uint32_t moveIn(const std::string& temporary);

 private:
  std::string _Native;
  OutputPlace _Place = OutputPlace::Nothing;
  /// The opened file of place Other (a descriptor or a HANDLE); -1 for none.
  std::intptr_t _Handle = -1;
  /// The error of opening what stands there, returned by writeThrough.
  std::uint32_t _OpenError = 0;
};

/// The error of a move into an output place that no longer holds what it held
/// when it was judged (another program changed it): judge it again.
std::uint32_t ChangedOutputError();

/// The native path `native` made absolute against the current folder (as it
/// is when it is absolute already); absent, with the operating system's error
/// code in `error`, when the current folder can not be told.
std::optional<std::string> AbsoluteNativePath(const std::string& native, std::uint32_t& error);

}  // namespace platform
