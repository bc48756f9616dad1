/*
 * Checks the three formatters at the values where their output changes form: the step from bytes
 * to KiB, rounding up into the next unit, a missing time span and the first full hour.
 */
#include "human_size.h"

#include <gtest/gtest.h>

namespace deploycore::cli {
namespace {

TEST(HumanSize, BinaryUnitsWithOneDecimal) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {2003, "2.0 KiB"},
      {13722, "13.4 KiB"},
      {1048570, "1.0 MiB"},  // 1023.99 KiB rounds up: never "1024.0 KiB"
      {3113851290ull, "2.9 GiB"},
      {1ull << 40, "1.0 TiB"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(HumanSize(bytes), expected) << bytes;
}

TEST(HumanRate, BytesPerSecondOrADashWithoutTime) {
  EXPECT_EQ(HumanRate(12897485, 1.0), "12.3 MiB/s");
  // 2003 / 0.02 is 100150 bytes per second, and 100150 / 1024 rounds to 97.8.
  EXPECT_EQ(HumanRate(2003, 0.02), "97.8 KiB/s");
  EXPECT_EQ(HumanRate(100, 0.0), "-");
}

TEST(HumanDuration, MinutesAndSecondsHoursWhenNeeded) {
  EXPECT_EQ(HumanDuration(0), "0:00");
  EXPECT_EQ(HumanDuration(7.4), "0:07");
  EXPECT_EQ(HumanDuration(750), "12:30");
  // 3723 is 3600 + 2 * 60 + 3; the minutes get a leading zero once hours are shown.
  EXPECT_EQ(HumanDuration(3723), "1:02:03");
  EXPECT_EQ(HumanDuration(-5), "0:00");
}

}  // namespace
}  // namespace deploycore::cli
