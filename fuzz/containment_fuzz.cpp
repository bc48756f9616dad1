// The containment check: a path judged to lie below a folder resolves, the
// way Windows resolves a path, to a place below that folder. Resolving here
// is done independently of the check: `\` and `/` part the steps (the file
// systems read both), "." stays, ".." climbs (never above the root), names
// compare letter case ignored.
// Texts with a step that Windows would rewrite (trailing dots or blanks) are
// passed over, since how it reads them is not this oracle's to guess.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "util/path_containment.h"

namespace {

using deploycore::fuzz::Require;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

/// Letter case folded and every separator written as `\`.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : (c == '/' ? '\\' : c);
  }
  return lower;
}

struct Place {
  std::string root;
  std::vector<std::string> steps;
};

/// The place a fully qualified path names; absent for a relative path or one
/// with a step this oracle does not read.
std::optional<Place> Resolve(std::string_view path) {
  Place place;
  std::size_t at = 0;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share
    std::size_t end = 2;
    for (int part = 0; part < 2; ++part) {
      while (end < path.size() && !IsSeparator(path[end])) ++end;
      if (part == 0 && end < path.size()) ++end;
    }
    place.root = Lower(path.substr(0, end));
    at = end;
  } else if (!path.empty() && IsSeparator(path[0])) {
    place.root = "\\";
  } else if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) {
    place.root = Lower(path.substr(0, 2));
    at = 2;
  } else {
    return std::nullopt;
  }
  while (at < path.size()) {
    while (at < path.size() && IsSeparator(path[at])) ++at;
    std::size_t end = at;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view step = path.substr(at, end - at);
    at = end;
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      if (!place.steps.empty()) place.steps.pop_back();
      continue;
    }
    if (step.back() == '.' || step.back() == ' ') return std::nullopt;
    place.steps.push_back(Lower(step));
  }
  return place;
}

bool Below(const Place& inner, const Place& outer, bool strictly) {
  if (inner.root != outer.root || inner.steps.size() < outer.steps.size()) return false;
  if (strictly && inner.steps.size() == outer.steps.size()) return false;
  for (std::size_t i = 0; i < outer.steps.size(); ++i) {
    if (inner.steps[i] != outer.steps[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The path and the folder, parted by a line break.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t split = text.find('\n');
  if (split == std::string::npos) return 0;
  const std::string path = text.substr(0, split);
  const std::string folder = text.substr(split + 1);
  const bool strictly = deploycore::LiesStrictlyBelow(path, folder);
  const bool atOrBelow = deploycore::LiesAtOrBelow(path, folder);
  Require(!strictly || atOrBelow, "below is at or below", text);
  if (!atOrBelow) return 0;
  const std::optional<Place> place = Resolve(path);
  const std::optional<Place> base = Resolve(folder);
  if (!place || !base) return 0;
  Require(Below(*place, *base, false), "a path judged at or below a folder resolves there", text);
  Require(!strictly || Below(*place, *base, true), "a path judged below a folder resolves below it",
          text);
  return 0;
}
