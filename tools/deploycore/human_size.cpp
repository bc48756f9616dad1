/*
 * Formats byte counts, rates and time spans as short text for people. A rate is first rounded to
 * whole bytes per second and then formatted as a size, so both share the same units and rounding.
 */
#include "human_size.h"

#include <cmath>
#include <cstdio>

namespace deploycore::cli {

std::string HumanSize(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  // The largest 64-bit count comes out as 16.0 EiB, so the table covers the whole input range.
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // 1023.96 KiB would show as "1024.0 KiB": move on once the rounded value does.
  while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string HumanRate(std::uint64_t bytes, double seconds) {
  // Written as a negation so that NaN gives the dash too, along with zero and negative times.
  if (!(seconds > 0)) return "-";
  const double rate = static_cast<double>(bytes) / seconds;
  return HumanSize(static_cast<std::uint64_t>(std::llround(rate))) + "/s";
}

std::string HumanDuration(double seconds) {
  // Rounding comes before the split into fields: 3599.6 becomes 3600 and shows as 1:00:00, where
  // rounding the seconds last would give 59:60.
  const long long total = seconds > 0 ? std::llround(seconds) : 0;
  const long long hours = total / 3600;
  const long long minutes = total / 60 % 60;
  const long long rest = total % 60;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", minutes, rest);
  }
  return text;
}

}  // namespace deploycore::cli
