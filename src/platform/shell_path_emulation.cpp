#include "platform/shell_path_emulation.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii_case.h"

namespace platform::emulated {

namespace {

constexpr std::size_t kMaxPath = 260;  // characters of a buffer, the terminating zero included
constexpr std::uint32_t kDirectoryBit = 16;
constexpr char kSeparator = '\\';

/// No limit: the text forms take and give paths of any length.
constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);

/// True when the text and its terminating zero fit a buffer of `limit`.
bool Fits(std::string_view text, std::size_t limit = kMaxPath) { return text.size() < limit; }

/// Writes `text` and its terminating zero; the caller made sure it fits.
void Store(char* buffer, std::string_view text) {
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
}

bool IsUnc(std::string_view path) {
  return path.size() >= 2 && path[0] == kSeparator && path[1] == kSeparator;
}

/// True unless the path begins with `\` or names a drive (C:\a, C:a): only a
/// relative path is taken below a directory.
bool IsRelative(std::string_view path) {
  if (path.empty()) return true;
  return path[0] != kSeparator && !(path.size() >= 2 && path[1] == ':');
}

/// "\", "X:\", "\\server\share", "\\server" and "\\"; not "\\server\" nor
/// anything with a further step.
bool IsRoot(std::string_view path) {
  if (path.size() == 3 && path[1] == ':' && path[2] == kSeparator) return true;
  if (path.size() == 1 && path[0] == kSeparator) return true;
  if (!IsUnc(path)) return false;
  int separators = 0;
  for (std::size_t i = 2; i < path.size(); ++i) {
    if (path[i] != kSeparator) continue;
    if (++separators > 1 || i + 1 == path.size()) return false;
  }
  return true;
}

/// Removes the last step and its separator, keeping a root's separator
/// (C:\a => C:\, \a => \, \\s => \\, C:a => C:); false when nothing was removed.
bool RemoveFileSpec(std::string& path) {
  std::size_t cut = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == kSeparator) {
      cut = i;
    } else if (path[i] == ':') {
      if (i + 1 < path.size() && path[i + 1] == kSeparator) ++i;
      cut = i + 1;
    }
  }
  if (cut >= path.size()) return false;
  const bool leadingSeparator =
      path[cut] == kSeparator && (cut == 0 || (cut == 1 && path[0] == kSeparator));
  if (!leadingSeparator) {
    path.resize(cut);
    return true;
  }
  if (cut + 1 == path.size()) return false;
  path.resize(cut + 1);
  return true;
}

bool StripToRootText(std::string& path) {
  while (!IsRoot(path)) {
    if (!RemoveFileSpec(path)) return false;
  }
  return true;
}

/// Where the last component starts: after the last `\`, `/` or `:` that is
/// followed by a name (a trailing separator belongs to the last component).
std::size_t FileNamePosition(std::string_view path) {
  std::size_t position = 0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const char c = path[i];
    const char next = path[i + 1];
    if ((c == kSeparator || c == '/' || c == ':') && next != kSeparator && next != '/') {
      position = i + 1;
    }
  }
  return position;
}

/// Where the extension's dot is, or the path's length: the last dot after the
/// last `\`; a space after the dot means there is no extension.
std::size_t ExtensionPosition(std::string_view path) {
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '.') {
      dot = i;
    } else if (path[i] == kSeparator || path[i] == ' ') {
      dot = std::string_view::npos;
    }
  }
  return dot == std::string_view::npos ? path.size() : dot;
}

/// A ".." step: drops the last component written so far (with the separator
/// before it), or, at a root, the separator after the "..".
void StepUp(std::string& out, std::string_view path, std::size_t& next) {
  if (IsRoot(out)) {
    if (next < path.size()) ++next;
    return;
  }
  // `out` ends with the separator written before the ".."; look before it.
  const std::size_t previous =
      out.size() < 2 ? std::string::npos : out.rfind(kSeparator, out.size() - 2);
  out.resize(previous == std::string::npos ? 0 : previous);
}

/// Repairs what the steps leave near a root: nothing becomes "\", a bare
/// drive "X:" becomes "X:\", and a UNC path left with only "\\" becomes "\".
void FixNearRoot(std::string& out, bool unc) {
  if (out.empty()) out.push_back(kSeparator);
  if (out.size() == 2 && out[1] == ':') out.push_back(kSeparator);
  if (unc && out == "\\\\") out.resize(1);
}

std::string CanonicalText(std::string_view path) {
  std::string out;
  out.reserve(path.size() + 1);  // a root repaired near its end may add a `\`
  std::size_t i = 0;
  const bool unc = IsUnc(path);
  if (unc) {
    out.assign(2, kSeparator);
    i = 2;
  }
  while (i < path.size()) {
    if (path[i] == kSeparator) {
      out += kSeparator;
      ++i;
      continue;
    }
    std::size_t end = path.find(kSeparator, i);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view step = path.substr(i, end - i);
    if (step == ".") {
      // ".\" is skipped; a final "." also takes the separator before it.
      if (end == path.size() && !out.empty() && !IsRoot(out)) out.pop_back();
      i = end == path.size() ? end : end + 1;
    } else if (step == "..") {
      i = end;
      StepUp(out, path, i);
    } else {
      out.append(step);
      i = end;
    }
  }
  FixNearRoot(out, unc);
  return out;
}

std::string WithSeparator(std::string text) {
  if (!text.empty() && text.back() != kSeparator) text += kSeparator;
  return text;
}

/// The joined text before canonicalization; absent when it does not fit
/// `limit`.
std::optional<std::string> JoinedText(std::string_view directory, std::string_view file,
                                      std::size_t limit) {
  std::string joined;
  if (directory.empty() || file.empty()) {
    joined = directory.empty() ? std::string(file) : std::string(directory);
  } else if (IsRelative(file)) {
    joined.reserve(directory.size() + 1 + file.size());
    joined.append(directory);
    if (joined.back() != kSeparator) joined += kSeparator;
    joined.append(file);
  } else if (file[0] == kSeparator && !IsUnc(file)) {
    // Rooted at `\`: taken below the root of the directory.
    std::string root(directory);
    StripToRootText(root);
    joined = WithSeparator(root) + std::string(file.substr(1));
  } else {
    joined = file;  // fully qualified: stands for itself
  }
  if (!Fits(joined, limit)) return std::nullopt;
  if (joined.empty() && !(directory.empty() && file.empty())) return std::nullopt;
  return joined;
}

/// The length of the leading steps both paths share (letter case ignored);
/// a drive's root counts with its `\`, while "\" and "\\" alone are no prefix.
std::size_t CommonPrefixLength(std::string_view a, std::string_view b) {
  if (IsUnc(a) != IsUnc(b)) return 0;
  std::size_t i = IsUnc(a) ? 2 : 0;
  std::size_t j = i;
  std::size_t common = std::string_view::npos;
  while (true) {
    const std::size_t endA = std::min(a.find(kSeparator, i), a.size());
    const std::size_t endB = std::min(b.find(kSeparator, j), b.size());
    if (!EqualsIgnoringAsciiCase(a.substr(i, endA - i), b.substr(j, endB - j))) break;
    common = endA;
    if (endA == a.size() || endB == b.size()) break;
    i = endA + 1;
    j = endB + 1;
  }
  if (common == std::string_view::npos) return 0;
  if (common == 2 && a[1] == ':') return 3;
  return common;
}

/// One ".." per step of `rest` (the part of the from folder below the common
/// prefix), separated by `\`.
std::string StepsUp(std::string_view rest) {
  if (rest.empty()) return ".";
  if (rest[0] == kSeparator) rest.remove_prefix(1);
  std::string steps;
  while (!rest.empty()) {
    const std::size_t separator = rest.find(kSeparator);
    rest = separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1);
    steps += rest.empty() ? ".." : "..\\";
  }
  return steps;
}

std::optional<std::string> RelativeText(std::string from, bool fromIsDirectory, std::string_view to,
                                        bool toIsDirectory) {
  std::string toFolder(to);
  if (!fromIsDirectory) RemoveFileSpec(from);
  if (!toIsDirectory) RemoveFileSpec(toFolder);
  std::size_t common = CommonPrefixLength(from, toFolder);
  if (common == 0) return std::nullopt;
  std::string result = StepsUp(std::string_view(from).substr(std::min(common, from.size())));
  if (common < to.size()) {
    if (to[common] != kSeparator) --common;
    result.append(to.substr(common));
  }
  return result;
}

}  // namespace

bool StripToRoot(char* path) {
  if (path == nullptr) return false;
  std::string text(path);
  const bool found = StripToRootText(text);
  Store(path, text);
  return found;
}

void StripPath(char* path) {
  if (path == nullptr) return;
  const std::size_t position = FileNamePosition(path);
  std::memmove(path, path + position, std::strlen(path + position) + 1);
}

const char* FindExtension(const char* path) {
  if (path == nullptr) return nullptr;
  return path + ExtensionPosition(path);
}

bool RelativePathTo(char* out, const char* from, std::uint32_t fromAttr, const char* to,
                    std::uint32_t toAttr) {
  if (out == nullptr) return false;
  out[0] = '\0';
  if (from == nullptr || to == nullptr || !Fits(from) || !Fits(to)) return false;
  const auto result =
      RelativeText(from, (fromAttr & kDirectoryBit) != 0, to, (toAttr & kDirectoryBit) != 0);
  if (!result || !Fits(*result)) return false;
  Store(out, *result);
  return true;
}

bool Canonicalize(char* out, const char* path) {
  if (out == nullptr) return false;
  out[0] = '\0';
  if (path == nullptr || !Fits(path)) return false;
  const std::string result = CanonicalText(path);
  if (!Fits(result)) return false;
  Store(out, result);
  return true;
}

std::string CombineText(const char* directory, const char* file) {
  const std::string_view directoryText = directory ? directory : "";
  const std::string_view fileText = file ? file : "";
  const bool valid =
      (directory != nullptr || file != nullptr) && Fits(directoryText) && Fits(fileText);
  const auto joined = valid ? JoinedText(directoryText, fileText, kMaxPath) : std::nullopt;
  return joined ? CanonicalText(*joined) : std::string();
}

char* Combine(char* out, const char* directory, const char* file) {
  if (out == nullptr) return nullptr;
  const std::string text = CombineText(directory, file);
  if (text.empty()) {
    out[0] = '\0';
    return nullptr;
  }
  Store(out, text);
  return out;
}

bool RenameExtension(char* path, const char* extension) {
  if (path == nullptr || extension == nullptr) return false;
  const std::size_t position = ExtensionPosition(path);
  const std::size_t length = std::strlen(extension);
  if (position + length >= kMaxPath) return false;
  Store(path + position, std::string_view(extension, length));
  return true;
}

bool Append(char* path, const char* more) {
  if (path == nullptr || more == nullptr) return false;
  std::string_view moreText(more);
  if (!IsUnc(moreText)) {
    while (!moreText.empty() && moreText.front() == kSeparator) moreText.remove_prefix(1);
  }
  const std::string directory(path);
  return Combine(path, directory.c_str(), std::string(moreText).c_str()) != nullptr;
}

bool AddExtension(char* path, const char* extension) {
  if (path == nullptr) return false;
  const std::size_t length = std::strlen(path);
  if (ExtensionPosition(path) != length) return false;
  const std::string_view added = (extension && *extension) ? extension : ".exe";
  if (length + added.size() >= kMaxPath) return false;
  Store(path + length, added);
  return true;
}

void RemoveExtension(char* path) {
  if (path == nullptr) return;
  path[ExtensionPosition(path)] = '\0';
}

namespace text {

std::optional<std::string> StripToRoot(std::string path) {
  if (!StripToRootText(path)) return std::nullopt;
  return path;
}

std::string StripPath(std::string_view path) {
  return std::string(path.substr(FileNamePosition(path)));
}

std::size_t FindExtension(std::string_view path) { return ExtensionPosition(path); }

std::optional<std::string> RelativePathTo(std::string_view from, std::uint32_t fromAttr,
                                          std::string_view to, std::uint32_t toAttr) {
  return RelativeText(std::string(from), (fromAttr & kDirectoryBit) != 0, to,
                      (toAttr & kDirectoryBit) != 0);
}

std::string Canonicalize(std::string_view path) { return CanonicalText(path); }

std::optional<std::string> Combine(std::string_view directory, std::string_view file) {
  const auto joined = JoinedText(directory, file, kUnlimited);
  if (!joined) return std::nullopt;
  std::string result = CanonicalText(*joined);
  if (result.empty()) return std::nullopt;
  return result;
}

std::string RenameExtension(std::string_view path, std::string_view extension) {
  std::string result(path.substr(0, ExtensionPosition(path)));
  result.append(extension);
  return result;
}

std::optional<std::string> Append(std::string_view path, std::string_view more) {
  if (!IsUnc(more)) {
    while (!more.empty() && more.front() == kSeparator) more.remove_prefix(1);
  }
  return Combine(path, more);
}

}  // namespace text

}  // namespace platform::emulated
