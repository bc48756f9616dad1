/*
 * Turns the core's events into the run's counts, the findings for each target and, when details
 * are kept, owned records of plans and files. Each target adds a findings entry when collected,
 * and its plan later fills that entry by position, so plans must arrive in collection order.
 * Listeners are called last in each event, after the record itself is up to date.
 */
#include "run_record.h"

#include <algorithm>

#include "files/file_item.h"
#include "platform/native_path.h"
#include "target/destination_place.h"

namespace deploycore::cli {

namespace {

/// A path of the core as it is on this system's disk.
std::string Shown(std::string_view path) { return platform::ToHostText(path); }

/// The path of an event: a name the core could not take (one holding a
/// backslash) is kept as it is, only its folder's separators are native.
std::string ShownPath(const FileEvent& event, std::string_view path) {
  // Without a name that the path really ends with, the whole path is converted.
  if (event.name.empty() || path.size() < event.name.size() || !path.ends_with(event.name)) {
    return Shown(path);
  }
  // For "\p\tools\back\slash.txt" with the name "back\slash.txt", only "\p\tools\" is converted.
  return Shown(path.substr(0, path.size() - event.name.size())) + std::string(event.name);
}

}  // namespace

void RunRecord::targetCollected(const TargetCollection& collection) {
  // An entry is added even when no pattern went unmatched, since targetPlanned finds its target by
  // index.
  TargetFindings& found = _Findings.emplace_back();
  for (const UnmatchedPattern& unmatched : collection.unmatched) {
    found.unmatched.push_back({std::string(unmatched.rule), std::string(unmatched.pattern)});
  }
}

void RunRecord::targetPlanned(const TargetPlan& plan) {
  // Plans are told in the order the targets were collected.
  if (_PlansTold < _Findings.size()) {
    TargetFindings& found = _Findings[_PlansTold];
    for (const PlannedFile& file : plan.files) {
      // The path stays in the core's form here, unlike the paths in the plan records below.
      if (HasConfigExtension(file.source)) found.configFiles.push_back(file.source.str());
    }
  }
  // Counted even without a matching entry; findings() then returns null because the two numbers
  // differ.
  ++_PlansTold;
  if (_KeepsDetails) {
    _Plans.push_back({Shown(plan.destinationDir), std::string(plan.target), {}});
    PlanRecord& record = _Plans.back();
    record.files.reserve(plan.files.size());
    const std::string destinationDir(plan.destinationDir);
    for (const PlannedFile& file : plan.files) {
      const std::string relativeName(file.relativeName);
      // The destination is worked out from the core's own forms and converted only afterwards.
      record.files.push_back({Shown(relativeName), Shown(file.source.str()),
                              Shown(DestinationPlaceOf(destinationDir, relativeName)), file.size,
                              file.toCopy});
    }
  }
  for (const PlanListener& listener : _PlanListeners) listener(plan);
}

// A verbose line is wanted unless its number was dropped, so by default each number is taken.
bool RunRecord::takesVerboseLinesOf(int number) const {
  return std::find(_DroppedVerboseLines.begin(), _DroppedVerboseLines.end(), number) ==
         _DroppedVerboseLines.end();
}

void RunRecord::fileHandled(const FileEvent& event) {
  if (_KeepsDetails) {
    _Files.push_back({event.action, event.reason, Shown(event.destinationDir),
                      std::string(event.target), ShownPath(event, event.path),
                      ShownPath(event, event.source), event.bytes, event.folder, event.errorCode,
                      std::string(event.errorText), event.messages});
  }
  switch (event.action) {
    case FileAction::Copied:
      ++_Counts.copied;
      // Only copied and merged files add bytes; an up-to-date file's size would inflate the amount
      // written.
      _Counts.bytes += event.bytes;
      break;
    case FileAction::Merged:
      ++_Counts.transformed;
      _Counts.bytes += event.bytes;
      break;
    case FileAction::UpToDate:
      ++_Counts.upToDate;
      break;
    case FileAction::Deleted:
      ++_Counts.deleted;
      break;
    case FileAction::Failed:
      ++_Counts.failed;
      break;
    case FileAction::KeptIncludeOnce:
      ++_Counts.kept;
      break;
    // Changes no figure, yet the event is still recorded and passed to the listeners.
    case FileAction::Excluded:
      break;
  }
  for (const FileListener& listener : _FileListeners) listener(event);
}

}  // namespace deploycore::cli
