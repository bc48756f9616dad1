#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/target_findings.h"
#include "publish_summary.h"
#include "target/action_observer.h"

namespace deploycore::cli {

using check::RunFindings;
using check::TargetFindings;

/// One action on one file, kept for the report (paths as the lines show them).
struct FileRecord {
  FileAction action = FileAction::Copied;
  ActionReason reason = ActionReason::New;
  std::string destinationDir;
  std::string target;
  std::string path;
  std::string source;
  std::uint64_t bytes = 0;
  bool folder = false;
  std::uint32_t errorCode = 0;
  std::string errorText;
  std::vector<int> messages;
};

/// One file of a target's plan, kept for the report (paths as the lines show them).
struct PlannedRecord {
  std::string relativeName;
  std::string source;
  std::string destination;  ///< its place below the destination folder
  std::optional<std::uint64_t> size;
  bool toCopy = false;
};

/// One target's plan, kept for the report.
struct PlanRecord {
  std::string destinationDir;
  std::string target;
  std::vector<PlannedRecord> files;
};

/// What the core told the command about a publishing run: the summary's
/// counts (made from the events, not from the printed lines), what the deploy
/// file check needs of each target and, when kept for a report, the plans
/// and every file's action. Listeners hear each event as it comes (progress,
/// console).
class RunRecord final : public ActionObserver {
 public:
  using PlanListener = std::function<void(const TargetPlan& plan)>;
  using FileListener = std::function<void(const FileEvent& event)>;

  void onPlan(PlanListener listener) { _PlanListeners.push_back(std::move(listener)); }
  void onFile(FileListener listener) { _FileListeners.push_back(std::move(listener)); }
  /// Keeps the plans and a record of every file (for a report); off by
  /// default, as they cost memory per file.
  void keepDetails() { _KeepsDetails = true; }

  void targetCollected(const TargetCollection& collection) override;
  void targetPlanned(const TargetPlan& plan) override;
  void fileHandled(const FileEvent& event) override;
  bool takesVerboseLinesOf(int number) const override;
  /// The console drops the verbose lines of message `number` unseen.
  void dropVerboseLinesOf(int number) { _DroppedVerboseLines.push_back(number); }

  /// Empty unless keepDetails was asked.
  const std::vector<PlanRecord>& plans() const { return _Plans; }
  const std::vector<FileRecord>& files() const { return _Files; }
  /// The summary's figures: copied, merged (transformed), up to date, kept
  /// (include-once files already published), deleted
  /// (files and folders), failed, and the bytes written.
  const PublishCounts& counts() const { return _Counts; }
  /// What the run found of each target it collected and planned; null unless
  /// every target collected was planned too.
  const RunFindings* findings() const {
    return _PlansTold == _Findings.size() ? &_Findings : nullptr;
  }

 private:
  std::vector<PlanListener> _PlanListeners;
  std::vector<FileListener> _FileListeners;
  bool _KeepsDetails = false;
  std::vector<int> _DroppedVerboseLines;
  std::vector<PlanRecord> _Plans;
  std::vector<FileRecord> _Files;
  PublishCounts _Counts;
  RunFindings _Findings;
  std::size_t _PlansTold = 0;
};

}  // namespace deploycore::cli
