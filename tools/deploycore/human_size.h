#pragma once

#include <cstdint>
#include <string>

namespace deploycore::cli {

/// A size for people, in binary units with one decimal: "512 B", "13.4 KiB",
/// "2.9 GiB".
std::string HumanSize(std::uint64_t bytes);

/// A rate for people: "12.3 MiB/s"; "-" when no time passed.
std::string HumanRate(std::uint64_t bytes, double seconds);

/// A time span for people, rounded to whole seconds: "0:07", "12:30", "1:02:03".
std::string HumanDuration(double seconds);

}  // namespace deploycore::cli
