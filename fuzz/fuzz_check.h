#pragma once

// What the harnesses share: a failed property ends the run as a crash, so
// that libFuzzer keeps the input that shows it.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace deploycore::fuzz {

/// Ends the run, naming the property, unless `holds`.
inline void Require(bool holds, const char* property, std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n%.*s\n", property, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

/// The bytes of a file of the source tree, read once by a harness.
inline std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(DEPLOYCORE_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Require(!text.empty(), "the fixture exists", relative);
  return text;
}

}  // namespace deploycore::fuzz
