#include "progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using deploycore::cli::ProgressLine;

constexpr const char* kCopyPhase = "Copying all files to reference location for publishing process";

TEST(ProgressLineTest, OffItWritesNothing) {
  std::ostringstream out;
  ProgressLine progress(out, false);
  progress.observe(kCopyPhase);
  progress.observe("Copy /d/a from ./a");
  progress.clear();
  EXPECT_EQ(out.str(), "");
}

TEST(ProgressLineTest, CountsTheCopyPhaseInPlaceAndWipesItself) {
  std::ostringstream out;
  ProgressLine progress(out, true);
  progress.observe("Copy /d/early from ./early");  // not in the copy phase yet
  EXPECT_EQ(out.str(), "");
  progress.observe(kCopyPhase);
  progress.observe("Up to date /d/a from ./a");
  const std::string shown = "\rCopying: 1 done (0 copied, 1 up to date, 0 failed)";
  EXPECT_EQ(out.str(), shown);
  progress.clear();
  EXPECT_EQ(out.str(), shown + "\r" + std::string(shown.size() - 1, ' ') + "\r");
  progress.clear();
  EXPECT_EQ(out.str(), shown + "\r" + std::string(shown.size() - 1, ' ') + "\r")
      << "nothing to wipe twice";
}

}  // namespace
