/*
 * Suggests the known name closest to a given one. NameDistance counts the edits between two names,
 * ignoring letter case, and NearestName keeps the candidate with the fewest, or none if all are
 * too far off.
 */
#include "check/nearest_name.h"

#include <algorithm>

#include "util/text.h"

namespace deploycore::check {

std::size_t NameDistance(std::string_view a, std::string_view b) {
  const std::string x = ToLower(a);
  const std::string y = ToLower(b);
  // Three rows of the distance table: the one before last, the last, this one.
  std::vector<std::size_t> beforeLast(y.size() + 1), last(y.size() + 1), row(y.size() + 1);
  for (std::size_t j = 0; j <= y.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const std::size_t replace = last[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, replace});
      // Swapped neighbours cost one edit, not two: "naem" is 1 away from "name".
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1]) {
        row[j] = std::min(row[j], beforeLast[j - 2] + 1);
      }
    }
    // Rotates the rows; `row` then holds old values that the next round overwrites.
    std::swap(beforeLast, last);
    std::swap(last, row);
  }
  return last[y.size()];
}

std::optional<std::string> NearestName(std::string_view name,
                                       const std::vector<std::string>& known) {
  std::optional<std::string> nearest;
  std::size_t nearestDistance = 0;
  for (const std::string& candidate : known) {
    const std::size_t distance = NameDistance(name, candidate);
    // A third of the longer name, at least 1: "exlude" and "exclude" allow 7 / 3 = 2.
    const std::size_t allowed =
        std::max<std::size_t>(1, std::max(name.size(), candidate.size()) / 3);
    // On a tie the earlier candidate stays.
    if (distance > allowed || (nearest && distance >= nearestDistance)) continue;
    nearest = candidate;
    nearestDistance = distance;
  }
  return nearest;
}

}  // namespace deploycore::check
