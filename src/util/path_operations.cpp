/*
 * Edits Windows path texts, partly with plain string work and partly through the platform's shell
 * path functions. Those write into memory they are given, so a path is copied into a padded
 * buffer, changed there, and cut back at its first zero; functions that write a separate result
 * get a blank buffer instead. A path that does not fit yields an empty buffer, which has to be
 * caught before the call.
 */
#include "util/path_operations.h"

#include <algorithm>

#include "platform/shell_path.h"
#include "util/path_buffers.h"
#include "util/text.h"

namespace deploycore {

namespace path_buffers {

std::string TermZero(const std::string& text) { return text + '\0'; }

// Without a zero, find gives npos and substr keeps the whole text.
std::string UnTermZero(const std::string& text) { return text.substr(0, text.find('\0')); }

std::string AppendZero(const std::string& text, std::size_t length) {
  if (text.size() > length) return text;
  std::string buffer = text + '\0';
  // A text of exactly `length` is one longer by now, and the unsigned difference would wrap to a
  // huge count.
  if (buffer.size() < length) buffer.append(length - buffer.size(), ' ');
  return buffer;
}

std::string FillZero(const std::string& text, std::size_t length) {
  if (text.size() + 1 > length) return "";
  // Two zeros follow the text, one from each helper, so 259 characters for a length of 260 give
  // 261.
  return AppendZero(TermZero(text), length);
}

}  // namespace path_buffers

namespace {

using path_buffers::FillZero;
using path_buffers::kBufferLength;
using path_buffers::UnTermZero;

constexpr char kSeparator = '\\';

std::string EmptyBuffer() { return FillZero("", kBufferLength); }

std::uint32_t AttributeOf(bool isDirectory) {
  return isDirectory ? platform::shell::kAttributeDirectory : platform::shell::kAttributeNormal;
}

/// The last component, found on a buffer of the path's own size so that it
/// works for paths of any length (the shell function only shortens its text).
std::string LastComponent(const std::string& path) {
  std::string buffer = path_buffers::TermZero(path);
  platform::shell::StripPath(buffer.data());
  return UnTermZero(buffer);
}

}  // namespace

std::string WithOneSeparator(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  // Decided after the replacement, so that //server counts as a share too.
  const std::size_t keep = path.rfind("\\\\", 0) == 0 ? 2 : 1;
  std::size_t out = 0;
  for (std::size_t in = 0; in < path.size(); ++in) {
    // `out` never passes `in`, so no unread character is overwritten, and `keep` is at least 1, so
    // out - 1 exists. \\\server keeps two and drops the third; a\\b drops the second.
    if (in >= keep && path[in] == '\\' && path[out - 1] == '\\') continue;
    path[out++] = path[in];
  }
  path.resize(out);
  return path;
}

std::string RemoveFileName(const std::string& path) {
  const std::size_t last = path.rfind(kSeparator);
  return last == std::string::npos ? path : path.substr(0, last + 1);
}

std::string PathStripLeadingDot(const std::string& path) {
  return path.find(".\\") == 0 ? path.substr(2) : path;
}

std::string PathStripFile(const std::string& path) {
  // A bare name is its own last component, and cutting it off would leave nothing.
  if (path.find(kSeparator) == std::string::npos) return path;
  const std::string last = LastComponent(path);
  // Cut by length, not by search: C:\data\data loses the last 4 of its 12 characters and the first
  // data stays.
  return path.substr(0, path.size() - last.size());
}

std::string PathStripToRoot(const std::string& path) {
  std::string buffer = FillZero(path, kBufferLength);
  // The buffer is tested first, as an empty one has no room for the function to work in.
  if (buffer.empty() || !platform::shell::StripToRoot(buffer.data())) return "";
  return UnTermZero(buffer);
}

std::string PathStripPath(const std::string& path) {
  std::string buffer = FillZero(path, kBufferLength);
  if (buffer.empty()) return "";
  platform::shell::StripPath(buffer.data());
  return UnTermZero(buffer);
}

std::string PathExtension(const std::string& path) {
  const std::string copy = path_buffers::TermZero(path);
  // The result points into `copy`, at the dot or at the ending zero, so the difference is an
  // index: 8 for C:\a\web.config, and the path's length, which gives "", when there is no
  // extension.
  const std::size_t start = platform::shell::FindExtension(copy.c_str()) - copy.c_str();
  return path.substr(start);
}

std::string PathRelativePathTo(const std::string& from, bool fromIsDirectory, const std::string& to,
                               bool toIsDirectory) {
  const std::string rootFrom = PathStripToRoot(from);
  const std::string rootTo = PathStripToRoot(to);
  if (!rootFrom.empty() && !rootTo.empty() && !EqualsIgnoreCase(rootFrom, rootTo)) return to;
  if (EqualsIgnoreCase(from, rootFrom)) return ".\\" + to.substr(rootTo.size());
  std::string start = from;
  if (fromIsDirectory) {
    while (!start.empty() && start.back() == kSeparator) start.pop_back();
  }
  std::string buffer = EmptyBuffer();
  if (!platform::shell::RelativePathTo(buffer.data(), start.c_str(), AttributeOf(fromIsDirectory),
                                       to.c_str(), AttributeOf(toIsDirectory))) {
    return "";
  }
  return UnTermZero(buffer);
}

std::string PathCanonicalize(const std::string& path) {
  std::string buffer = EmptyBuffer();
  if (!platform::shell::Canonicalize(buffer.data(), path.c_str())) return "";
  return UnTermZero(buffer);
}

std::string PathCombine(const std::string& folder, const std::string& path) {
  return platform::shell::CombineText(folder.c_str(), path.c_str());
}

std::string PathRenameExtension(const std::string& path, const std::string& extension) {
  std::string buffer = FillZero(path, kBufferLength);
  if (buffer.empty()) return "";
  // When the new name does not fit, the buffer still holds the old path, and that is returned
  // rather than "".
  platform::shell::RenameExtension(buffer.data(), extension.c_str());
  return UnTermZero(buffer);
}

std::string PathAppend(const std::string& path, const std::string& more) {
  std::string buffer = FillZero(path, kBufferLength);
  if (buffer.empty() || !platform::shell::Append(buffer.data(), more.c_str())) return "";
  return UnTermZero(buffer);
}

}  // namespace deploycore
