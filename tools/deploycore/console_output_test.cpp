/*
 * Pins what reaches the console, and in what form, when a line is printed at a level. Shows
 * decides from verbosity, level and text; ConsoleText and WithoutLineEnd treat the line ends;
 * ConsoleOutput joins these with observers, a wrapper around the write and two ways of telling
 * that a verbose line reports a change. The ConsoleOutput tests write to a string stream and
 * compare its whole text, so a line shown by mistake fails them just as a missing one does.
 */
#include "console_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using deploycore::cli::ConsoleOutput;
using deploycore::cli::ConsoleText;
using deploycore::cli::Level;
using deploycore::cli::Shows;
using deploycore::cli::Verbosity;
using deploycore::cli::WithoutLineEnd;

constexpr const char* kProgress = "Cleanup reference location for publishing process\r\n";
constexpr const char* kError = "Delete error 5 for /d/a. Description: Access is denied\r\n";

TEST(ConsoleOutputTest, EachVerbosityShowsItsLevels) {
  struct Case {
    Verbosity verbosity;
    Level level;
    const char* text;
    bool shown;
  };
  // The three switches are positional: quiet first, then verbose, then debug. With none set, an
  // Out line shows and the Verbose progress line does not.
  const Verbosity plain{};
  const Verbosity verbose{false, true, false};
  const Verbosity debug{false, false, true};
  const Verbosity quiet{true, false, false};
  // Debug includes the Verbose lines, but verbose does not include Debug. Under quiet the same Out
  // level hides kProgress and shows kError, so the text itself takes part in the decision.
  const Case cases[] = {
      {plain, Level::Out, kProgress, true},      {plain, Level::Verbose, kProgress, false},
      {plain, Level::Debug, kProgress, false},   {verbose, Level::Verbose, kProgress, true},
      {verbose, Level::Debug, kProgress, false}, {debug, Level::Verbose, kProgress, true},
      {debug, Level::Debug, kProgress, true},    {quiet, Level::Out, kProgress, false},
      {quiet, Level::Out, kError, true},         {quiet, Level::Verbose, "Delete /d/a\r\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shows(c.verbosity, c.level, c.text), c.shown)
        << c.text << " at level " << static_cast<int>(c.level);
  }
}

TEST(ConsoleOutputTest, LineEndsBecomeLineFeedsAndNothingIsAdded) {
  EXPECT_EQ(ConsoleText("Copy a from b\r\n"), "Copy a from b\n");
  EXPECT_EQ(ConsoleText("no line end"), "no line end");
  EXPECT_EQ(ConsoleText("a\r\nb\r\n"), "a\nb\n");
  // Only a carriage return directly before a line feed is dropped; one that stands alone is kept
  // as text.
  EXPECT_EQ(ConsoleText("lone \r stays"), "lone \r stays");
  EXPECT_EQ(WithoutLineEnd("x\r\n"), "x");
  EXPECT_EQ(WithoutLineEnd("x\n"), "x");
  EXPECT_EQ(WithoutLineEnd("x"), "x");
}

TEST(ConsoleOutputTest, ObserversSeeEveryLineAndTheConsoleOnlyTheShownOnes) {
  std::ostringstream out;
  ConsoleOutput output(out, Verbosity{});
  std::vector<std::string> observed;
  int wiped = 0;
  // The view is copied into a string because the vector is read after print has returned.
  output.addObserver([&](Level, std::string_view line) { observed.emplace_back(line); });
  // The callback gets the write as a function and has to call it for the line to reach the stream.
  // The brackets record what lies inside that write: the expected text has its line feed before
  // the closing bracket, so the line end belongs to it.
  output.setShowThrough([&](const std::function<void()>& write) {
    out << "[";
    write();
    out << "]";
    ++wiped;
  });

  output.print(Level::Out, "----- Publish started: Project: p, Configuration: default ------\r\n");
  output.print(Level::Verbose, "Copy /d/a from ./a\r\n");
  output.print(Level::Debug, "Collects files.\r\n");

  EXPECT_EQ(out.str(), "[----- Publish started: Project: p, Configuration: default ------\n]");
  EXPECT_EQ(observed, (std::vector<std::string>{
                          "----- Publish started: Project: p, Configuration: default ------",
                          "Copy /d/a from ./a", "Collects files."}));
  // Three lines were printed and one was shown, so the wrapper runs for shown lines only.
  EXPECT_EQ(wiped, 1);
}

}  // namespace

namespace {

TEST(ConsoleOutputTest, ByDefaultAVerboseLineShowsOnlyWhenTheCoreMarkedItAChange) {
  std::ostringstream out;
  ConsoleOutput output(out, Verbosity{});
  output.print(Level::Verbose, "Up to date /d/a from ./a\r\n");
  output.markNextLineChanged();
  // The %2 in the path must come out as it stands and not be filled in like a placeholder.
  output.print(Level::Verbose, "Copy /d/%2.txt from ./%2.txt\r\n");
  // The mark holds for one line only.
  output.print(Level::Verbose, "Copy /d/c from ./c\r\n");
  EXPECT_EQ(out.str(), "Copy /d/%2.txt from ./%2.txt\n");
}

TEST(ConsoleOutputTest, WithoutTheCoreAChangeIsToldByItsMessageNumber) {
  std::ostringstream out;
  ConsoleOutput output(out, Verbosity{});
  // From here on the line's own text decides instead of a mark: copy, delete and transform count
  // as changes, up to date and add node do not.
  output.judgeChangesByMessageNumber();
  output.print(Level::Verbose, "Up to date /d/a from ./a\r\n");
  output.print(Level::Verbose, "Copy /d/b from ./b\r\n");
  output.print(Level::Verbose, "Delete /d/c\r\n");
  output.print(Level::Verbose, "Transform /p/w.config using /p/w.config.deploy\r\n");
  output.print(Level::Verbose, "Add node /configuration/x\r\n");
  EXPECT_EQ(out.str(),
            "Copy /d/b from ./b\nDelete /d/c\nTransform /p/w.config using /p/w.config.deploy\n");
}

TEST(ConsoleOutputTest, ByDefaultAMergeShowsItsTransformLineButNotItsSteps) {
  // The core tells the merge's copy, not its message 21, which comes in the
  // plan phase; a reader at the default level still sees which copy is merged.
  std::ostringstream out;
  ConsoleOutput output(out, Verbosity{});
  // Shown with no mark set before it, unlike the copy further down.
  output.print(Level::Verbose, "Transform /p/w.config using /p/w.config.release.deploy\r\n");
  output.print(Level::Verbose, "Change attribute /configuration/a/value from x to y\r\n");
  // Begins with the same nine letters as a transform line but is not one; matching on that bare
  // prefix would show it.
  output.print(Level::Verbose, "Transformers /p/x is no message\r\n");
  output.markNextLineChanged();
  output.print(Level::Verbose, "Copy /d/w.config from ./w.config\r\n");
  EXPECT_EQ(out.str(),
            "Transform /p/w.config using /p/w.config.release.deploy\nCopy /d/w.config from "
            "./w.config\n");
}

TEST(ConsoleOutputTest, VerboseShowsEveryVerboseLineMarkedOrNot) {
  std::ostringstream out;
  Verbosity verbose;
  verbose.verbose = true;
  ConsoleOutput output(out, verbose);
  output.print(Level::Verbose, "Up to date /d/a from ./a\r\n");
  // A mark changes nothing once verbose is on: the copy appears once, just as the unmarked line
  // does.
  output.markNextLineChanged();
  output.print(Level::Verbose, "Copy /d/b from ./b\r\n");
  output.print(Level::Debug, "Rule default found /p/a\r\n");
  EXPECT_EQ(out.str(), "Up to date /d/a from ./a\nCopy /d/b from ./b\n");
}

}  // namespace
