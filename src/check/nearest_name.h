#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deploycore::check {

/// The edit distance of two names, letter case ignored: inserting, deleting or
/// replacing a character, or swapping two neighbouring ones, counts one
/// (optimal string alignment): "exlude" and "exclude" are 1 apart, "Taget"
/// and "target" too, "Ignore-Assets" and "ignore-assets" 0.
std::size_t NameDistance(std::string_view a, std::string_view b);

/// The known name nearest to `name` when it is near enough to be taken for a
/// misspelling of it (at most a third of the longer name's characters apart,
/// one at least); the first of equally near ones. Absent when none is.
std::optional<std::string> NearestName(std::string_view name,
                                       const std::vector<std::string>& known);

}  // namespace deploycore::check
