/*
 * Feeds PublishSummary lines worded like the library's messages and checks the counts, the written
 * paths and the formatted summary that come out. The fixture holds one summary and a map of file
 * sizes; sizes are read only when the counts are asked for, so a test may fill the map after the
 * lines were observed. Order matters between lines: a Transform line has to come before the Copy
 * line of the same file for that copy to count as transformed. The format tests need no lines, as
 * Format works from a PublishCounts alone.
 */
#include "publish_summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

using deploycore::cli::Level;
using deploycore::cli::PublishCounts;
using deploycore::cli::PublishSummary;

/// A path in this system's own form: "/p/web/a" is \p\web\a on Windows.
std::string Native(const std::string& path) {
  // Where the slash is already the preferred separator the text stays as it is, so the same
  // expectations hold on each system.
  return std::filesystem::path(path).make_preferred().string();
}

/// A relative name as the library prints it: ".\web\a" on Windows.
std::string Relative(const std::string& name) { return Native("./" + name); }

// The destination ends with the relative name, as observeCopy needs to find the right split:
// "web/a" gives "Copy /p/.deploy/release/front/web/a from ./web/a".
std::string CopyLine(const std::string& name) {
  return "Copy " + Native("/p/.deploy/release/front/" + name) + " from " + Relative(name);
}

class PublishSummaryTest : public ::testing::Test {
 protected:
  // A path missing from the map yields no size, which the summary adds as 0 bytes instead of
  // failing.
  PublishCounts counts() const {
    return summary.counts([this](const std::string& path) -> std::optional<std::uint64_t> {
      const auto it = sizes.find(path);
      if (it == sizes.end()) return std::nullopt;
      return it->second;
    });
  }

  // The trailing separator is required, because a copy's source is made by plain joining: "/p/"
  // and "web/web.config" give "/p/web/web.config", the name the Transform line stored.
  PublishSummary summary{Native("/p/")};
  std::map<std::string, std::uint64_t> sizes;
};

TEST_F(PublishSummaryTest, CountsEachKindOfLine) {
  // The Transform line precedes the copy of web.config, which therefore counts as transformed,
  // while index.html counts as copied. The start, cleanup, copying and include lines must change
  // no figure.
  const std::string lines[] = {
      "----- Publish started: Project: Shop.proj, Configuration: release ------",
      "Transform " + Native("/p/web/web.config") + " using " +
          Native("/p/web/web.config.release.deploy"),
      "Cleanup reference location for publishing process",
      "Delete " + Native("/p/.deploy/release/web/old.txt"),
      "Delete " + Native("/p/.deploy/release/web/old/"),
      "Delete error 5 for " + Native("/p/.deploy/release/web/locked.txt") + ". Description: no",
      "Copying all files to reference location for publishing process",
      CopyLine("web/index.html"),
      CopyLine("web/web.config"),
      "Up to date " + Native("/p/.deploy/release/web/site.css") + " from " + Relative("site.css"),
      "Up to date " + Native("/p/.deploy/release/web/.assets/img/") + " from " +
          Relative("web/.assets/img/"),
      "Error 13 when copying file " + Relative("app.js") + " to " +
          Native("/p/.deploy/release/web/app.js") + ". Error message: Permission denied.",
      "Include for deployment:  " + Native("/p/web/index.html"),
  };
  for (const std::string& line : lines) summary.observe(line);
  // The keys must match the destination text of the Copy lines exactly; 100 and 23 add up to the
  // 123 bytes expected.
  sizes[Native("/p/.deploy/release/front/web/index.html")] = 100;
  sizes[Native("/p/.deploy/release/front/web/web.config")] = 23;

  const PublishCounts result = counts();
  EXPECT_EQ(result.copied, 1);
  EXPECT_EQ(result.transformed, 1);
  EXPECT_EQ(result.upToDate, 1) << "the folder entry is no file";
  // A deleted folder counts as well as a deleted file, unlike an up-to-date folder entry, which is
  // left out for its trailing separator.
  EXPECT_EQ(result.deleted, 2);
  // One is the delete error, the other the copy error; neither adds to the deleted or copied
  // figures.
  EXPECT_EQ(result.failed, 2);
  EXPECT_EQ(result.bytes, 123u);
  EXPECT_EQ(summary.writtenFiles(),
            (std::vector<std::string>{Native("/p/.deploy/release/front/web/index.html"),
                                      Native("/p/.deploy/release/front/web/web.config")}));
}

TEST_F(PublishSummaryTest, NamesHoldingTheTemplatesWordsAreSplitRight) {
  // The transform file's name holds " using ", the configuration's folder " from ".
  summary.observe("Transform " + Native("/p/a from b/x using y.config") + " using " +
                  Native("/p/a from b/x using y.config.deploy"));
  // This line can be split at three places. Only the middle one leaves a destination that ends
  // with the relative name "a from b/x using y.config", so that split is taken rather than the
  // first.
  summary.observe(CopyLine("a from b/x using y.config"));
  // Shares the folder with the merged file but was never named by a Transform line, so it counts
  // as copied.
  summary.observe(CopyLine("a from b/plain.txt"));
  sizes[Native("/p/.deploy/release/front/a from b/plain.txt")] = 7;
  const PublishCounts result = counts();
  EXPECT_EQ(result.transformed, 1);
  EXPECT_EQ(result.copied, 1);
  EXPECT_EQ(result.bytes, 7u) << "an unknown size counts nothing";
  EXPECT_EQ(summary.writtenFiles().back(), Native("/p/.deploy/release/front/a from b/plain.txt"));
}

TEST_F(PublishSummaryTest, FailuresOfEveryKindCount) {
  summary.observe("Error 5 when creating the directory " + Native("/p/.deploy/x/sub") +
                  ". Error message: Access is denied");
  summary.observe("The file " + Native("/q/a.txt") + " is not deployed. Its destination " +
                  Native("/q/a.txt") + " lies outside the destination folder " +
                  Native("/p/.deploy/x") + ".");
  summary.observe("The configuration file " + Native("/p/w.config") +
                  " is not deployed. Error reading " + Native("/p/w.config") + ": bad XML");
  // Asking for the counts does not reset them: the four lines that follow raise the same total
  // from 3 to 7.
  EXPECT_EQ(counts().failed, 3);
  // A source that changed while copied, a folder of either side that could
  // not be read, a name no path can hold: the run did not publish all.
  summary.observe("The file " + Native("/p/big.bin") + " is not deployed. It changed while it " +
                  "was copied to " + Native("/p/.deploy/x/big.bin") + ".");
  summary.observe("Error 13 when reading the directory " + Native("/p/sub/") +
                  ". Error message: Permission denied. The files published from it are kept.");
  summary.observe("Error 13 when listing the destination directory " + Native("/p/.deploy/x/s/") +
                  ". Error message: Permission denied. Nothing below it is copied or deleted.");
  summary.observe("The entry a\\b.txt in " + Native("/p/") +
                  " is skipped. Its name holds a backslash, which a Windows path can not name.");
  EXPECT_EQ(counts().failed, 7);
}

// The kept figure is the set of debug names minus the set of verbose names, worked out when the
// counts are asked for, so the order of the two levels does not matter.
TEST_F(PublishSummaryTest, IncludeOnceFilesKeptAreTheDebugExclusionsNoPatternNamed) {
  // An exclude pattern's file: verbose, and again at debug level where the
  // default rule found it too; an include-once file kept: debug only, and
  // twice where another rule found it too.
  const std::string notes = "Exclude from deployment: " + Native("/p/web/notes.md");
  const std::string settings = "Exclude from deployment: " + Native("/p/service/app.json");
  const std::string seed = "Exclude from deployment: " + Native("/p/data/seed.db");
  summary.observe(notes, Level::Verbose);
  summary.observe(settings, Level::Debug);
  summary.observe(notes, Level::Debug);
  summary.observe(seed, Level::Debug);
  summary.observe(seed, Level::Debug);
  // The debug names are notes.md, app.json and seed.db. Taking away notes.md, which was also
  // verbose, leaves 2; the repeated seed.db is held once in the set.
  EXPECT_EQ(counts().kept, 2);
}

TEST(PublishSummaryFormatTest, SaysEveryFigure) {
  PublishCounts counts;
  counts.copied = 12;
  counts.transformed = 1;
  counts.upToDate = 3;
  counts.kept = 1;
  counts.deleted = 2;
  counts.failed = 0;
  counts.bytes = 45678;
  // 45678 / 0.125 is 365424 bytes a second. The time 0.125 lies exactly between two hundredths and
  // is expected as 0.12, so the rate comes from the unrounded seconds.
  EXPECT_EQ(
      PublishSummary::Format(counts, 0.125, {.rawBytes = true}),
      "Summary: 12 copied, 1 transformed, 3 up to date, 1 kept, 2 deleted, 0 failed; 45678 bytes "
      "copied in 0.12 s (365424 bytes/s)");
  // With 1024 bytes to a KiB, 45678 bytes are 44.6 KiB and 365424 bytes are 356.9 KiB.
  EXPECT_EQ(
      PublishSummary::Format(counts, 0.125, {}),
      "Summary: 12 copied, 1 transformed, 3 up to date, 1 kept, 2 deleted, 0 failed; 44.6 KiB "
      "copied in 0.12 s (356.9 KiB/s)");
  // No bytes over a real time is still a rate, 0 B/s.
  EXPECT_EQ(
      PublishSummary::Format(PublishCounts{}, 1.5, {.dryRun = true}),
      "Summary: 0 copied, 0 transformed, 0 up to date, 0 kept, 0 deleted, 0 failed; 0 B copied "
      "in 1.50 s (0 B/s) (dry run: nothing was changed on disk)");
  // With zero seconds no rate can be computed, so a dash stands in its place.
  EXPECT_EQ(
      PublishSummary::Format(counts, 0.0, {.interrupted = true}),
      "Summary: 12 copied, 1 transformed, 3 up to date, 1 kept, 2 deleted, 0 failed; 44.6 KiB "
      "copied in 0.00 s (-); interrupted");
}

}  // namespace
