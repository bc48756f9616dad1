/*
 * Edits Windows path texts held in strings. The simple cuts and separator changes are done here;
 * work that needs path rules goes to platform::emulated::text. The wrappers with a length limit
 * test their input with Fits first, and Limited then turns both an absent and an overlong result
 * into the empty text, so a caller cannot tell the two apart.
 */
#include "util/path_operations.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/shell_path.h"
#include "platform/shell_path_emulation.h"
#include "util/path_buffers.h"
#include "util/text.h"

namespace deploycore {

namespace path_buffers {

// The zero is added as a character; a "\0" literal would append nothing.
std::string TermZero(const std::string& text) { return text + '\0'; }

std::string UnTermZero(const std::string& text) { return text.substr(0, text.find('\0')); }

std::string AppendZero(const std::string& text, std::size_t length) {
  if (text.size() > length) return text;
  std::string buffer = text + '\0';
  // A text of exactly the wanted length is already one over here: 3 characters for length 3 make
  // 4, and 3 - 4 would wrap round without this test.
  if (buffer.size() < length) buffer.append(length - buffer.size(), ' ');
  return buffer;
}

std::string FillZero(const std::string& text, std::size_t length) {
  if (text.size() + 1 > length) return "";
  return AppendZero(TermZero(text), length);
}

}  // namespace path_buffers

namespace {

namespace text = platform::emulated::text;

constexpr char kSeparator = '\\';

std::uint32_t AttributeOf(bool isDirectory) {
  return isDirectory ? platform::shell::kAttributeDirectory : platform::shell::kAttributeNormal;
}

bool Fits(const std::string& path) { return path.size() <= kMaxPathLength; }

/// A result that fits the limit, or "" for one that is absent or does not.
std::string Limited(std::optional<std::string> result) {
  return result && Fits(*result) ? std::move(*result) : std::string();
}

}  // namespace

std::string WithOneSeparator(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  // The first characters are copied unchecked: two for a leading double backslash, else one. As
  // keep is at least 1, path[out - 1] is never read while out is 0.
  const std::size_t keep = path.rfind("\\\\", 0) == 0 ? 2 : 1;
  std::size_t out = 0;
  for (std::size_t in = 0; in < path.size(); ++in) {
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
  if (path.find(kSeparator) == std::string::npos) return path;
  // The cut goes by length, not by searching for the name: C:\data\data loses its last 4 of 12
  // characters, so the earlier data stays.
  const std::string last = text::StripPath(path);
  return path.substr(0, path.size() - last.size());
}

std::string PathStripToRoot(const std::string& path) {
  if (!Fits(path)) return "";
  return text::StripToRoot(path).value_or("");
}

std::string PathStripPath(const std::string& path) {
  if (!Fits(path)) return "";
  return text::StripPath(path);
}

std::string PathExtension(const std::string& path) {
  // Without an extension the position has to be the path's length, where substr gives ""; a larger
  // one would throw.
  return path.substr(text::FindExtension(path));
}

std::string PathRelativePathTo(const std::string& from, bool fromIsDirectory, const std::string& to,
                               bool toIsDirectory) {
  const std::string rootFrom = PathStripToRoot(from);
  const std::string rootTo = PathStripToRoot(to);
  if (!rootFrom.empty() && !rootTo.empty() && !EqualsIgnoreCase(rootFrom, rootTo)) return to;
  if (EqualsIgnoreCase(from, rootFrom)) return ".\\" + to.substr(rootTo.size());
  if (!Fits(from) || !Fits(to)) return "";
  std::string start = from;
  if (fromIsDirectory) {
    while (!start.empty() && start.back() == kSeparator) start.pop_back();
  }
  return Limited(
      text::RelativePathTo(start, AttributeOf(fromIsDirectory), to, AttributeOf(toIsDirectory)));
}

std::string PathCanonicalize(const std::string& path) {
  if (!Fits(path)) return "";
  return Limited(text::Canonicalize(path));
}

std::string PathCombine(const std::string& folder, const std::string& path) {
  if (!Fits(folder) || !Fits(path)) return "";
  return Limited(text::Combine(folder, path));
}

std::string PathRenameExtension(const std::string& path, const std::string& extension) {
  if (!Fits(path)) return "";
  // A result that does not fit leaves the path as it was, as the shell's does.
  std::string renamed = text::RenameExtension(path, extension);
  return Fits(renamed) ? renamed : path;
}

std::string PathAppend(const std::string& path, const std::string& more) {
  if (!Fits(path)) return "";
  return Limited(text::Append(path, more));
}

}  // namespace deploycore
