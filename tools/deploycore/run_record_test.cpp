#include "run_record.h"

#include <gtest/gtest.h>

namespace {

using deploycore::ActionReason;
using deploycore::FileAction;
using deploycore::cli::RunRecord;

/// A run of one target: one plan of two files (one a configuration file), a
/// copy and an up-to-date file.
void Tell(RunRecord& record) {
  record.targetCollected({"C:\\p\\.deploy\\default\\app", "web", {{"include", "none"}}});
  record.targetPlanned(
      {"C:\\p\\.deploy\\default\\app",
       "web",
       {{".\\a.txt", "C:\\p\\a.txt", 4, true}, {".\\Web.CONFIG", "C:\\p\\Web.CONFIG", 2, false}}});
  record.fileHandled({.action = FileAction::Copied,
                      .reason = ActionReason::New,
                      .destinationDir = "C:\\p\\.deploy\\default\\app",
                      .target = "web",
                      .path = "C:\\p\\.deploy\\default\\app\\a.txt",
                      .source = "C:\\p\\a.txt",
                      .bytes = 4,
                      .messages = {1}});
  record.fileHandled({.action = FileAction::UpToDate,
                      .reason = ActionReason::Current,
                      .path = "C:\\p\\.deploy\\default\\app\\Web.CONFIG",
                      .messages = {29}});
}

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
  EXPECT_EQ(kept.plans().front().files.front().relativeName, ".\\a.txt");
  EXPECT_NE(kept.plans().front().files.front().destination.find("a.txt"), std::string::npos);
  ASSERT_EQ(kept.files().size(), 2u);
  EXPECT_EQ(kept.files().front().messages, std::vector<int>{1});

  for (const RunRecord* record : {&counted, &kept}) {
    EXPECT_EQ(record->counts().copied, 1u);
    EXPECT_EQ(record->counts().upToDate, 1u);
    EXPECT_EQ(record->counts().bytes, 4u);
  }
}

TEST(RunRecordTest, TellsWhatTheRunFoundOnceEveryCollectedTargetIsPlanned) {
  const std::string_view dir = "C:\\p\\.deploy\\default\\app";
  RunRecord record;
  record.targetCollected({dir, "docs", {}});
  record.targetCollected({dir, "web", {{"include", "none"}, {"exclude", "*.md"}}});
  EXPECT_EQ(record.findings(), nullptr);  // collected, not planned yet
  record.targetPlanned({dir, "docs", {{".\\a.txt", "C:\\p\\a.txt", 4, true}}});
  EXPECT_EQ(record.findings(), nullptr);  // two collected, one planned
  record.targetPlanned({dir,
                        "web",
                        {{".\\Web.CONFIG", "C:\\p\\Web.CONFIG", 2, false},
                         {".\\a.config.txt", "C:\\p\\a.config.txt", 2, true}}});
  ASSERT_NE(record.findings(), nullptr);
  ASSERT_EQ(record.findings()->size(), 2u);
  const deploycore::cli::TargetFindings& docs = record.findings()->front();
  EXPECT_TRUE(docs.unmatched.empty());
  EXPECT_TRUE(docs.configFiles.empty());
  const deploycore::cli::TargetFindings& web = record.findings()->back();
  ASSERT_EQ(web.unmatched.size(), 2u);
  EXPECT_EQ(web.unmatched.back().rule, "exclude");
  EXPECT_EQ(web.unmatched.back().pattern, "*.md");
  EXPECT_EQ(web.configFiles, std::vector<std::string>{"C:\\p\\Web.CONFIG"});
}

}  // namespace
