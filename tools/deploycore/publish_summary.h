#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "console_output.h"

namespace deploycore::cli {

/// What a publishing run did, file by file.
struct PublishCounts {
  int copied = 0;           ///< copied unchanged (message 1)
  int transformed = 0;      ///< written as a merged configuration (message 1 after message 21)
  int upToDate = 0;         ///< left alone (message 29)
  int kept = 0;             ///< include-once files already published, left as they are (26)
  int deleted = 0;          ///< files and folders deleted by the cleanup (message 20)
  int failed = 0;           ///< copies, writes, deletions or folders that failed, files kept out
                            ///< (messages 2, 5, 19, 31, 34 to 39)
  std::uint64_t bytes = 0;  ///< size of what was copied and written
};

/// Counts a publishing run from the lines the library prints, for a library
/// loaded from a file (--library), whose core the command cannot observe:
/// the lines name each file the run handled once. A name that garbles its
/// line's filling (a file named %2.txt) can make these figures wrong; the
/// linked core's figures come from its observer instead (RunRecord).
class PublishSummary {
 public:
  /// `projectDir`: the project folder as handed to the library (native, with
  /// a trailing separator); a copy's source is found from its relative name.
  explicit PublishSummary(std::string projectDir) : _ProjectDir(std::move(projectDir)) {}

  /// One printed line, without its line end, with its level.
  void observe(std::string_view line, Level level = Level::Verbose);

  /// The counts; `sizeOf` gives the size of a file the run copied or wrote
  /// (absent when it cannot tell).
  PublishCounts counts(
      const std::function<std::optional<std::uint64_t>(const std::string& path)>& sizeOf) const;

  /// Destination paths of the files copied or written, in order.
  const std::vector<std::string>& writtenFiles() const { return _WrittenFiles; }

  /// "Summary: 3 copied, 1 transformed, 2 up to date, 1 kept, 0 deleted, 0 failed; 1.2 KiB
  /// copied in 0.05 s (24.1 KiB/s)" (in bytes with `rawBytes`; with notes for a
  /// dry run and an interrupted run).
  struct Style {
    bool dryRun = false;
    bool rawBytes = false;
    bool interrupted = false;
  };
  static std::string Format(const PublishCounts& counts, double seconds, Style style);

 private:
  void observeCopy(std::string_view line);
  void observeTransform(std::string_view line);
  void observeExclude(std::string_view line, Level level);
  /// The source file of a relative name: the project folder joined with it.
  std::string sourceOf(std::string_view relativeName) const;

  std::string _ProjectDir;
  PublishCounts _Counts;
  std::unordered_set<std::string> _Transforming;  ///< configuration files being merged
  std::vector<std::string> _WrittenFiles;
  /// Message 26 names a file kept out by an exclude pattern at verbose level
  /// (and again at debug level where another rule found it too), and an
  /// include-once file kept as published at debug level only.
  std::unordered_set<std::string> _ExcludedFiles;
  std::unordered_set<std::string> _KeptOrSkipped;
};

}  // namespace deploycore::cli
