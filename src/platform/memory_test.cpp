/*
 * Checks that preparing memory leaves its content alone, by filling a block with a pattern,
 * preparing various ranges and comparing every byte.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {
namespace {

// Neighbouring bytes differ, and the pattern repeats only after 256 bytes, so a page reset to zero
// would be noticed.
std::uint8_t PatternAt(std::size_t i) { return static_cast<std::uint8_t>(i * 131 + 7); }

TEST(PrepareMemory, LeavesWhatTheBytesHoldWhateverTheRange) {
  constexpr std::size_t kSize = std::size_t{3} << 20;
  const auto bytes = std::make_unique<std::uint8_t[]>(kSize);
  for (std::size_t i = 0; i < kSize; ++i) bytes[i] = PatternAt(i);
  struct Range {
    std::size_t from;
    std::size_t size;
  };
  // Page-aligned or not, empty, smaller than a page, and the whole block.
  const Range ranges[] = {{0, kSize}, {1, 100}, {4095, 2}, {12345, 1 << 20}, {kSize / 2, 0}};
  for (const Range& range : ranges) platform::PrepareMemory(bytes.get() + range.from, range.size);
  for (std::size_t i = 0; i < kSize; ++i) {
    ASSERT_EQ(bytes[i], PatternAt(i)) << "byte " << i;
  }
}

}  // namespace
}  // namespace platform
