#include "destination/destination_place.h"

#include <optional>
#include <string_view>
#include <vector>

#include "util/path_operations.h"
#include "util/text.h"

namespace deploycore {

namespace {

constexpr char kSeparator = '\\';

/// A path split into its root ("" for `\`, "C:" for a drive, "\\server\share"
/// for a share) and its steps with "." and ".." resolved.
struct ResolvedPath {
  std::string_view root;
  std::vector<std::string_view> steps;
};

/// Windows drops trailing dots and blanks from a name, so a step made only of
/// dots and blanks is read as "." or "..". Every such step with two dots or
/// more is taken as a climb: reading too many climbs can only make a place
/// count as outside.
bool OnlyDotsAndBlanks(std::string_view step) {
  return step.find_first_not_of(". ") == std::string_view::npos;
}

std::size_t DotsIn(std::string_view step) {
  std::size_t dots = 0;
  for (char c : step) dots += c == '.' ? 1 : 0;
  return dots;
}

/// The root and the rest of a fully qualified path; absent for a relative
/// (or drive-relative) path.
std::optional<std::pair<std::string_view, std::string_view>> SplitRoot(std::string_view path) {
  if (path.size() >= 2 && path[0] == kSeparator && path[1] == kSeparator) {
    const std::size_t serverEnd = path.find(kSeparator, 2);
    if (serverEnd == std::string_view::npos) return std::make_pair(path, std::string_view());
    const std::size_t shareEnd = path.find(kSeparator, serverEnd + 1);
    if (shareEnd == std::string_view::npos) return std::make_pair(path, std::string_view());
    return std::make_pair(path.substr(0, shareEnd), path.substr(shareEnd));
  }
  if (!path.empty() && path[0] == kSeparator) return std::make_pair(path.substr(0, 0), path);
  if (path.size() >= 3 && path[1] == ':' && path[2] == kSeparator) {
    return std::make_pair(path.substr(0, 2), path.substr(2));
  }
  return std::nullopt;
}

std::optional<ResolvedPath> Resolve(std::string_view path) {
  const auto split = SplitRoot(path);
  if (!split) return std::nullopt;
  ResolvedPath resolved{split->first, {}};
  std::string_view rest = split->second;
  while (!rest.empty()) {
    const std::size_t end = rest.find(kSeparator);
    const std::string_view step = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!OnlyDotsAndBlanks(step)) {
      resolved.steps.push_back(step);
    } else if (DotsIn(step) >= 2) {
      if (resolved.steps.empty()) return std::nullopt;  // above the root
      resolved.steps.pop_back();
    }
  }
  return resolved;
}

}  // namespace

std::string DestinationPlaceOf(const std::string& destinationDir, const std::string& relName) {
  return PathCombine(destinationDir, relName);
}

bool LiesStrictlyBelow(const std::string& path, const std::string& folder) {
  const std::optional<ResolvedPath> place = Resolve(path);
  const std::optional<ResolvedPath> base = Resolve(folder);
  if (!place || !base) return false;
  if (!EqualsIgnoreCase(place->root, base->root)) return false;
  if (place->steps.size() <= base->steps.size()) return false;
  for (std::size_t i = 0; i < base->steps.size(); ++i) {
    if (!EqualsIgnoreCase(place->steps[i], base->steps[i])) return false;
  }
  return true;
}

}  // namespace deploycore
