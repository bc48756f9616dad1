#include "util/path_containment.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/native_path.h"
#include "util/text.h"

namespace deploycore {

namespace {

// Both separators part steps: Windows reads `/` as `\`, and on POSIX every
// `\` of a library path becomes `/`. So a/../b climbs however it is written.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

/// The position of the first separator in `text` at or after `from`, or npos.
/// A plain loop: find_first_of with a set searches the set once per character,
/// and these scans run for every file of a run.
std::size_t FindSeparator(std::string_view text, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (IsSeparator(text[i])) return i;
  }
  return std::string_view::npos;
}

/// The steps of a resolved path, held in place up to a depth that real paths
/// do not reach (deeper ones go on in a vector), so resolving allocates nothing.
class Steps {
 public:
  std::size_t size() const { return _Count; }
  bool empty() const { return _Count == 0; }
  std::string_view operator[](std::size_t i) const {
    return i < kInline ? _Inline[i] : _More[i - kInline];
  }
  void push_back(std::string_view step) {
    if (_Count < kInline) {
      _Inline[_Count] = step;
    } else {
      _More.push_back(step);
    }
    ++_Count;
  }
  void pop_back() {
    if (_Count > kInline) _More.pop_back();
    --_Count;
  }

 private:
  static constexpr std::size_t kInline = 48;
  std::string_view _Inline[kInline];
  std::vector<std::string_view> _More;
  std::size_t _Count = 0;
};

/// A path split into its root ("" for `\`, "C:" for a drive, "\\server\share"
/// for a share) and its steps with "." and ".." resolved.
struct ResolvedPath {
  std::string_view root;
  Steps steps;
};

/// Windows drops trailing dots and blanks from a name, so a step made only of
/// dots and blanks is read as "." or "..". Every such step with two dots or
/// more is taken as a climb: reading too many climbs can only make a place
/// count as outside.
bool OnlyDotsAndBlanks(std::string_view step) {
  for (char c : step) {
    if (c != '.' && c != ' ') return false;
  }
  return true;
}

std::size_t DotsIn(std::string_view step) {
  std::size_t dots = 0;
  for (char c : step) dots += c == '.' ? 1 : 0;
  return dots;
}

/// The root and the rest of a fully qualified path; absent for a relative
/// (or drive-relative) path.
std::optional<std::pair<std::string_view, std::string_view>> SplitRoot(std::string_view path) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    const std::size_t serverEnd = FindSeparator(path, 2);
    if (serverEnd == std::string_view::npos) return std::make_pair(path, std::string_view());
    const std::size_t shareEnd = FindSeparator(path, serverEnd + 1);
    if (shareEnd == std::string_view::npos) return std::make_pair(path, std::string_view());
    return std::make_pair(path.substr(0, shareEnd), path.substr(shareEnd));
  }
  if (!path.empty() && IsSeparator(path[0])) return std::make_pair(path.substr(0, 0), path);
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) {
    return std::make_pair(path.substr(0, 2), path.substr(2));
  }
  return std::nullopt;
}

/// Roots compare ignoring letter case and which separators they are written with.
bool SameRoot(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool same =
        IsSeparator(a[i]) ? IsSeparator(b[i]) : EqualsIgnoreCase(a.substr(i, 1), b.substr(i, 1));
    if (!same) return false;
  }
  return true;
}

/// Resolves `path` into `resolved`; false for a relative path or one that
/// climbs above its root.
bool Resolve(std::string_view path, ResolvedPath& resolved) {
  const auto split = SplitRoot(path);
  if (!split) return false;
  resolved.root = split->first;
  std::string_view rest = split->second;
  while (!rest.empty()) {
    const std::size_t end = FindSeparator(rest);
    const std::string_view step = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!OnlyDotsAndBlanks(step)) {
      resolved.steps.push_back(step);
    } else if (DotsIn(step) >= 2) {
      if (resolved.steps.empty()) return false;  // above the root
      resolved.steps.pop_back();
    }
  }
  return true;
}

/// True when the steps of `rest` add at least one step and never climb: each
/// is a name, or an empty or one-dot step that resolving leaves out.
bool OnlyDescends(std::string_view rest) {
  bool descends = false;
  while (!rest.empty()) {
    const std::size_t end = FindSeparator(rest);
    const std::string_view step = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!OnlyDotsAndBlanks(step)) {
      descends = true;
    } else if (DotsIn(step) >= 2) {
      return false;
    }
  }
  return descends;
}

/// The usual case, decided without resolving the path: its text is the
/// folder's, a separator and steps that only descend, and both have the same
/// root. False says nothing; the full comparison decides then.
bool ExtendsFolderText(std::string_view path, std::string_view folder) {
  if (folder.empty()) return false;
  const std::size_t restStart = IsSeparator(folder.back()) ? folder.size() : folder.size() + 1;
  if (path.size() <= restStart || path.compare(0, folder.size(), folder) != 0 ||
      !IsSeparator(path[restStart - 1]) || !OnlyDescends(path.substr(restStart))) {
    return false;
  }
  const auto pathRoot = SplitRoot(path);
  const auto folderRoot = SplitRoot(folder);
  return pathRoot && folderRoot && pathRoot->first.size() == folderRoot->first.size();
}

/// Reads the steps that resolving keeps, one after another, from a path's
/// text after its root; `climbed` tells that a step climbed instead.
class StepReader {
 public:
  explicit StepReader(std::string_view rest) : _Rest(rest) {}

  /// The next step kept, or "" at the end or at a climb.
  std::string_view next() {
    while (!_Rest.empty()) {
      const std::size_t end = FindSeparator(_Rest);
      const std::string_view step = _Rest.substr(0, end);
      _Rest = end == std::string_view::npos ? std::string_view() : _Rest.substr(end + 1);
      if (!OnlyDotsAndBlanks(step)) return step;
      if (DotsIn(step) >= 2) {
        _Climbed = true;
        return {};
      }
    }
    return {};
  }
  bool climbed() const { return _Climbed; }

 private:
  std::string_view _Rest;
  bool _Climbed = false;
};

bool Climbs(std::string_view rest) {
  StepReader steps(rest);
  while (!steps.next().empty()) {
  }
  return steps.climbed();
}

/// The comparison for paths that need no resolving, as most do: when the
/// path does not climb either (the folder is known not to), their steps are
/// compared as they are read. Absent when the path climbs.
std::optional<bool> ContainsWithoutClimbs(std::string_view path, std::string_view folder,
                                          bool strictly) {
  const auto pathRoot = SplitRoot(path);
  const auto folderRoot = SplitRoot(folder);
  if (!pathRoot || !folderRoot) return false;
  if (Climbs(pathRoot->second)) return std::nullopt;
  if (!SameRoot(pathRoot->first, folderRoot->first)) return false;
  StepReader pathSteps(pathRoot->second);
  StepReader folderSteps(folderRoot->second);
  for (std::string_view step = folderSteps.next(); !step.empty(); step = folderSteps.next()) {
    if (!EqualsIgnoreCase(pathSteps.next(), step)) return false;
  }
  return !strictly || !pathSteps.next().empty();
}

/// Whether `path` resolves to `folder` or below it (`strictly`: below only),
/// both resolved in full.
bool ContainsResolved(std::string_view path, std::string_view folder, bool strictly) {
  ResolvedPath base;
  if (!Resolve(folder, base)) return false;
  ResolvedPath place;
  if (!Resolve(path, place)) return false;
  if (!SameRoot(place.root, base.root)) return false;
  if (place.steps.size() < base.steps.size() + (strictly ? 1 : 0)) return false;
  for (std::size_t i = 0; i < base.steps.size(); ++i) {
    if (!EqualsIgnoreCase(place.steps[i], base.steps[i])) return false;
  }
  return true;
}

}  // namespace

FolderBounds::FolderBounds(std::string folder) : _Folder(std::move(folder)) {
  ResolvedPath resolved;
  _Resolvable = Resolve(_Folder, resolved);
  const auto root = SplitRoot(_Folder);
  _Climbs = root && Climbs(root->second);
}

bool FolderBounds::_contains(const std::string& path, bool strictly) const {
  if (!_Resolvable) return false;
  // Resolving the path would give the folder's steps and at least one more.
  if (ExtendsFolderText(path, _Folder)) return true;
  if (!_Climbs) {
    if (const auto contained = ContainsWithoutClimbs(path, _Folder, strictly)) return *contained;
  }
  return ContainsResolved(path, _Folder, strictly);
}

bool LiesStrictlyBelow(const std::string& path, const std::string& folder) {
  return FolderBounds(folder).holdsBelow(path);
}

bool LiesAtOrBelow(const std::string& path, const std::string& folder) {
  return FolderBounds(folder).holdsAtOrBelow(path);
}

bool IsFullyQualified(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return true;
  if (platform::kRootedPathsStandAlone) return !path.empty() && path[0] == '\\';
  return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

}  // namespace deploycore
