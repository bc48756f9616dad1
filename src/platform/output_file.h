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

/// What stands at the native path `native` (relative to the current folder
/// when it is relative).
OutputPlace OutputPlaceAt(const std::string& native);

/// Writes `bytes` through what stands at `native`, opened for writing as it
/// is (a device stays a device, a link stays a link and its file gets the
/// bytes); nothing is made there. 0, or the operating system's error code
/// (of the open, a short write or the close: a full disk is a failure).
std::uint32_t WriteThrough(const std::string& native, std::string_view bytes);

/// The native path `native` made absolute against the current folder (as it
/// is when it is absolute already); absent, with the operating system's error
/// code in `error`, when the current folder can not be told.
std::optional<std::string> AbsoluteNativePath(const std::string& native, std::uint32_t& error);

}  // namespace platform
