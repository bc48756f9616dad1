#pragma once

#include <string>
#include <vector>

namespace deploycore::check {

/// What a publication found in the files of one target, as far as the deploy
/// file check needs it.
struct TargetFindings {
  struct Pattern {
    std::string rule;  ///< "include", "exclude" or "include-once"
    std::string pattern;
  };
  std::vector<Pattern> unmatched;        ///< the patterns that matched no file
  std::vector<std::string> configFiles;  ///< the planned .config files (library paths), in order
};

/// One entry per Target element of the deploy file, in document order.
using RunFindings = std::vector<TargetFindings>;

/// Where the deploy file check learns what the targets' files hold.
struct TargetFiles {
  enum class From {
    Walk,     ///< collects and plans every target as a publication would
    Run,      ///< takes what a run found, when it covers every target; else walks
    Nowhere,  ///< leaves out every warning that needs the files
  };
  From from = From::Walk;
  const RunFindings* found = nullptr;  ///< for From::Run

  static TargetFiles Walked() { return {}; }
  static TargetFiles FoundBy(const RunFindings& found) { return {From::Run, &found}; }
  static TargetFiles Nowhere() { return {From::Nowhere, nullptr}; }
};

}  // namespace deploycore::check
