#pragma once

#include <vector>

#include "platform/file_system.h"

namespace platform {

/// Listing order: names compared with a to z taken as upper case (as NTFS
/// orders names), ties broken by exact bytes, so listings come out alike on
/// every machine and in both builds.
bool ListingNameBefore(const DirectoryRow& a, const DirectoryRow& b);

/// The rows in listing order. The order is found on positions and each row
/// moved once, instead of rows being moved about while sorting.
std::vector<DirectoryRow> SortedByName(std::vector<DirectoryRow> rows);

}  // namespace platform
