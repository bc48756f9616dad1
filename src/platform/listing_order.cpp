/*
 * Orders directory rows without consulting the locale: an index is sorted by name, then the rows
 * are moved into place following it.
 */
#include "platform/listing_order.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace platform {

namespace {
// Going through unsigned char puts bytes from 128 up after ASCII, whether or not char is signed.
unsigned char UpperLetter(char c) {
  return static_cast<unsigned char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
}
}  // namespace

bool ListingNameBefore(const DirectoryRow& a, const DirectoryRow& b) {
  const std::size_t common = std::min(a.name.size(), b.name.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = UpperLetter(a.name[i]);
    const unsigned char y = UpperLetter(b.name[i]);
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

std::vector<DirectoryRow> SortedByName(std::vector<DirectoryRow> rows) {
  std::vector<std::uint32_t> order(rows.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&rows](std::uint32_t a, std::uint32_t b) {
    return ListingNameBefore(rows[a], rows[b]);
  });
  std::vector<DirectoryRow> sorted;
  sorted.reserve(rows.size());
  // Moving must wait until sorting is done, because the comparison reads the names in rows.
  for (const std::uint32_t i : order) sorted.push_back(std::move(rows[i]));
  return sorted;
}

}  // namespace platform
