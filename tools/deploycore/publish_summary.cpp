#include "publish_summary.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "human_size.h"
#include "message_matcher.h"
#include "messages/message_table.h"
#include "utf8_path.h"

namespace deploycore::cli {

namespace {

/// A relative name without its leading ".\" (or "./").
std::string_view WithoutDotPrefix(std::string_view relativeName) {
  // The length test guards both index reads: ".\web\a" becomes "web\a", while ".config" stays
  // whole, as no separator follows its dot.
  if (relativeName.size() >= 2 && relativeName[0] == '.' &&
      (relativeName[1] == '\\' || relativeName[1] == '/')) {
    relativeName.remove_prefix(2);
  }
  return relativeName;
}

std::string Normalized(std::string_view path) { return PathOf(path).lexically_normal().string(); }

bool EndsWith(std::string_view text, std::string_view end) {
  // The size test must come first: without it the subtraction would wrap when `end` is the longer
  // text.
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

void PublishSummary::observe(std::string_view line, Level level) {
  switch (MessageNumberOf(line)) {
    case kMessageExclude:
      observeExclude(line, level);
      break;
    case kMessageCopy:
      observeCopy(line);
      break;
    case kMessageTransform:
      observeTransform(line);
      break;
    case kMessageUpToDate:
      // A folder entry (from a folder pattern or the assets folder) is never
      // copied itself; only files count.
      if (!line.empty() && line.back() != '\\' && line.back() != '/') ++_Counts.upToDate;
      break;
    case kMessageDelete:
      ++_Counts.deleted;
      break;
    case kMessageCopyFailed:
    case kMessageCreateDirectoryFailed:
    case kMessageDeleteFailed:
    case kMessageOutsideDestination:
    case kMessageConfigFileUnreadable:
    case kMessageNameDiffersInCase:
    case kMessageSourceChanged:
    case kMessageSourceFolderUnreadable:
    case kMessageDestinationFolderUnlisted:
    case kMessageUnnamableEntry:
    case kMessageSeveralInOtherCase:
    case kMessagePathTooLong:
    case kMessageBuildResultMissing:
      ++_Counts.failed;
      break;
    default:
      break;
  }
}

void PublishSummary::observeCopy(std::string_view line) {
  // "Copy <destination> from <relative name>": the destination ends with the
  // relative name, which tells the right split when a name holds " from ".
  const auto splits = SplitTwoArguments(kMessageCopy, line);
  if (splits.empty()) return;
  auto chosen = splits.front();
  for (const auto& split : splits) {
    // For "Copy /d/a from b/x from ./a from b/x" the split after "/d/a" fails, and "/d/a from b/x"
    // passes since it ends with "a from b/x". When no split passes, the first one stands.
    if (EndsWith(split.first, WithoutDotPrefix(split.second))) {
      chosen = split;
      break;
    }
  }
  _WrittenFiles.emplace_back(chosen.first);
  // The entry stays in the set, so a second copy of the same source counts as transformed too.
  if (_Transforming.count(sourceOf(chosen.second)) != 0) {
    ++_Counts.transformed;
  } else {
    ++_Counts.copied;
  }
}

void PublishSummary::observeTransform(std::string_view line) {
  // "Transform <configuration file> using <transform file>": every split is
  // kept, a copy's source matches only the real one.
  for (const auto& split : SplitTwoArguments(kMessageTransform, line)) {
    _Transforming.insert(Normalized(split.first));
  }
}

void PublishSummary::observeExclude(std::string_view line, Level level) {
  const std::string file(line.substr(std::string_view("Exclude from deployment: ").size()));
  if (level == Level::Verbose) {
    _ExcludedFiles.insert(file);
  } else if (level == Level::Debug) {
    _KeptOrSkipped.insert(file);
  }
}

std::string PublishSummary::sourceOf(std::string_view relativeName) const {
  return Normalized(_ProjectDir + std::string(WithoutDotPrefix(relativeName)));
}

PublishCounts PublishSummary::counts(
    const std::function<std::optional<std::uint64_t>(const std::string& path)>& sizeOf) const {
  PublishCounts counts = _Counts;
  counts.bytes = 0;
  // The debug lines of files no exclude pattern named are the include-once
  // files kept (an excluded file that another rule found too is named at
  // both levels).
  counts.kept = 0;
  for (const std::string& file : _KeptOrSkipped) {
    if (_ExcludedFiles.count(file) == 0) ++counts.kept;
  }
  for (const std::string& file : _WrittenFiles) counts.bytes += sizeOf(file).value_or(0);
  return counts;
}

std::string PublishSummary::Format(const PublishCounts& counts, double seconds, Style style) {
  char time[32];
  std::snprintf(time, sizeof time, "%.2f", seconds);
  std::string size;
  std::string rate;
  if (style.rawBytes) {
    size = std::to_string(counts.bytes) + " bytes";
    rate = seconds > 0 ? std::to_string(static_cast<std::uint64_t>(
                             std::llround(static_cast<double>(counts.bytes) / seconds))) +
                             " bytes/s"
                       : "-";
  } else {
    size = HumanSize(counts.bytes);
    rate = HumanRate(counts.bytes, seconds);
  }
  std::string text = "Summary: " + std::to_string(counts.copied) + " copied, " +
                     std::to_string(counts.transformed) + " transformed, " +
                     std::to_string(counts.upToDate) + " up to date, " +
                     std::to_string(counts.kept) + " kept, " + std::to_string(counts.deleted) +
                     " deleted, " + std::to_string(counts.failed) + " failed; " + size +
                     " copied in " + time + " s (" + rate + ")";
  if (style.dryRun) text += " (dry run: nothing was changed on disk)";
  if (style.interrupted) text += "; interrupted";
  return text;
}

}  // namespace deploycore::cli
