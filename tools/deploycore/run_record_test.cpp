/*
 * Plays the core's part by hand: the tests send a RunRecord collected, planned and handled events,
 * then read back its counts, records and findings. Entries and Plan build the plan that the core
 * would hand over, and Tell sends a small run shared by several tests. Within a run a target is
 * collected before it is planned, as the record pairs the two by order. Expected paths go through
 * ToHostText where the record converts them, so the checks hold with either separator.
 */
#include "run_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "platform/native_path.h"

namespace {

using deploycore::ActionReason;
using deploycore::FileAction;
using deploycore::cli::RunRecord;

// Plain values for one planned file, from which Entries makes a core file item.
struct Planned {
  const char* relativeName;
  const char* source;
  std::uint64_t size;
  bool toCopy;
};

/// Entries that a plan of these files is read from.
deploycore::FileItems Entries(std::initializer_list<Planned> files) {
  deploycore::FileItems entries;
  for (const Planned& file : files) {
    // Each entry is a separate shared item, so the list keeps them alive after this function
    // returns.
    auto entry = std::make_shared<deploycore::FileItem>();
    entry->setRelName(file.relativeName).setFQName(file.source);
    entry->Size = file.size;
    entry->setMustCopy(file.toCopy);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The predicate decides which files the plan marks for copying, here by the flag set in Entries.
// Callers keep the entries in a named local for as long as the plan is used.
deploycore::TargetPlan Plan(std::string_view dir, std::string_view target,
                            const deploycore::FileItems& entries) {
  return {dir, target, deploycore::PlannedFiles(entries, [](const deploycore::FileItem& entry) {
            return entry.getMustCopy();
          })};
}

/// A run of one target: one plan of two files (one a configuration file), a
/// copy and an up-to-date file.
void Tell(RunRecord& record) {
  record.targetCollected({"C:\\p\\.deploy\\default\\app", "web", {{"include", "none"}}});
  // The upper-case extension checks that a configuration file is recognised whatever its case, and
  // the false flag puts a file in the plan that is not to be copied.
  const deploycore::FileItems planned = Entries(
      {{".\\a.txt", "C:\\p\\a.txt", 4, true}, {".\\Web.CONFIG", "C:\\p\\Web.CONFIG", 2, false}});
  record.targetPlanned(Plan("C:\\p\\.deploy\\default\\app", "web", planned));
  record.fileHandled({.action = FileAction::Copied,
                      .reason = ActionReason::New,
                      .destinationDir = "C:\\p\\.deploy\\default\\app",
                      .target = "web",
                      .path = "C:\\p\\.deploy\\default\\app\\a.txt",
                      .source = "C:\\p\\a.txt",
                      .bytes = 4,
                      .messages = {1}});
  // Leaves the bytes at their default, so the total of the run stays at the 4 bytes of a.txt.
  record.fileHandled({.action = FileAction::UpToDate,
                      .reason = ActionReason::Current,
                      .path = "C:\\p\\.deploy\\default\\app\\Web.CONFIG",
                      .messages = {29}});
}

// Details are off by default, and keepDetails has to be called before the events, since earlier
// ones are not recorded afterwards.
TEST(RunRecordTest, KeepsPlansAndFileRecordsOnlyWhenAsked) {
  RunRecord counted;
  Tell(counted);
  EXPECT_TRUE(counted.plans().empty());
  EXPECT_TRUE(counted.files().empty());

  RunRecord kept;
  kept.keepDetails();
  Tell(kept);
  ASSERT_EQ(kept.plans().size(), 1u);
  ASSERT_EQ(kept.plans().front().files.size(), 2u);
  EXPECT_EQ(kept.plans().front().files.front().relativeName, platform::ToHostText(".\\a.txt"))
      << "this system's separators";
  // Looks only for the file name, leaving the folder and its separators unchecked.
  EXPECT_NE(kept.plans().front().files.front().destination.find("a.txt"), std::string::npos);
  ASSERT_EQ(kept.files().size(), 2u);
  EXPECT_EQ(kept.files().front().messages, std::vector<int>{1});

  // Keeping details must not change the figures, so both records are held to the same totals.
  for (const RunRecord* record : {&counted, &kept}) {
    EXPECT_EQ(record->counts().copied, 1u);
    EXPECT_EQ(record->counts().upToDate, 1u);
    EXPECT_EQ(record->counts().bytes, 4u);
  }
}

TEST(RunRecordTest, CountsTheIncludeOnceFilesKeptAndNotTheExcludedOnes) {
  RunRecord record;
  Tell(record);
  record.fileHandled({.action = FileAction::KeptIncludeOnce,
                      .reason = ActionReason::AlreadyPublished,
                      .path = "C:\\p\\.deploy\\default\\app\\settings.json",
                      .source = "C:\\p\\settings.json",
                      .messages = {26}});
  // Carries the same message number as the kept file above; the action, not the number, decides
  // that this one is not counted.
  record.fileHandled({.action = FileAction::Excluded,
                      .reason = ActionReason::ExcludePattern,
                      .path = "C:\\p\\notes.md",
                      .source = "C:\\p\\notes.md",
                      .messages = {26}});
  const deploycore::cli::PublishCounts& counts = record.counts();
  EXPECT_EQ(counts.kept, 1);
  // One copied and one up to date from Tell, plus the one kept, make 3; a counted exclusion would
  // make it 4.
  EXPECT_EQ(counts.copied + counts.transformed + counts.upToDate + counts.kept, 3)
      << "every planned or protected file is counted once";
  EXPECT_EQ(counts.failed, 0);
}

TEST(RunRecordTest, ANameTheCoreCouldNotTakeIsRecordedAsOnTheDisk) {
  // The core skips a name that holds a backslash and tells it with the
  // folder it is in: only the folder's separators are its own.
  RunRecord record;
  // Without this the event would be counted but files() would stay empty.
  record.keepDetails();
  record.fileHandled({.action = FileAction::Failed,
                      .reason = ActionReason::UnnamableEntry,
                      .target = "tools",
                      .path = "\\p\\tools\\back\\slash.txt",
                      .source = "\\p\\tools\\back\\slash.txt",
                      .name = "back\\slash.txt",
                      .messages = {39}});
  ASSERT_EQ(record.files().size(), 1u);
  // The folder is converted alone and the name appended untouched. Converting the whole path
  // would, where the separator is a slash, turn the name into a folder "back" with a file
  // "slash.txt".
  const std::string expected = platform::ToHostText("\\p\\tools\\") + "back\\slash.txt";
  EXPECT_EQ(record.files().front().path, expected);
  EXPECT_EQ(record.files().front().source, expected);
  EXPECT_EQ(record.counts().failed, 1);
}

// findings() compares the number of targets collected with the number of plans told, so a run
// stopped between the two gives null rather than half-filled findings.
TEST(RunRecordTest, TellsWhatTheRunFoundOnceEveryCollectedTargetIsPlanned) {
  const std::string_view dir = "C:\\p\\.deploy\\default\\app";
  RunRecord record;
  // Collected with no unmatched pattern, yet it still takes the first place, which the first plan
  // then fills.
  record.targetCollected({dir, "docs", {}});
  record.targetCollected({dir, "web", {{"include", "none"}, {"exclude", "*.md"}}});
  EXPECT_EQ(record.findings(), nullptr);  // collected, not planned yet
  const deploycore::FileItems docsPlanned = Entries({{".\\a.txt", "C:\\p\\a.txt", 4, true}});
  record.targetPlanned(Plan(dir, "docs", docsPlanned));
  EXPECT_EQ(record.findings(), nullptr);  // two collected, one planned
  // Only Web.CONFIG counts as a configuration file: "a.config.txt" holds the word but ends in
  // another extension.
  const deploycore::FileItems webPlanned =
      Entries({{".\\Web.CONFIG", "C:\\p\\Web.CONFIG", 2, false},
               {".\\a.config.txt", "C:\\p\\a.config.txt", 2, true}});
  record.targetPlanned(Plan(dir, "web", webPlanned));
  ASSERT_NE(record.findings(), nullptr);
  ASSERT_EQ(record.findings()->size(), 2u);
  // Findings keep the order of collection, so docs is at the front and web at the back.
  const deploycore::cli::TargetFindings& docs = record.findings()->front();
  EXPECT_TRUE(docs.unmatched.empty());
  EXPECT_TRUE(docs.configFiles.empty());
  const deploycore::cli::TargetFindings& web = record.findings()->back();
  ASSERT_EQ(web.unmatched.size(), 2u);
  EXPECT_EQ(web.unmatched.back().rule, "exclude");
  EXPECT_EQ(web.unmatched.back().pattern, "*.md");
  // The source path is expected in the core's form, with its backslashes, on each system.
  EXPECT_EQ(web.configFiles, std::vector<std::string>{"C:\\p\\Web.CONFIG"});
}

}  // namespace
