/*
 * Runs the name check on small deploy files written as text and compares the complete formatted
 * output with what is expected. Each text is turned into a source map, its findings are joined
 * into one string, and that string is compared as a whole. A missing, additional or reordered
 * finding, a wrong position or a changed wording therefore fails the case.
 */
#include "check/unknown_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/xml/xml_source_map.h"

namespace {

using deploycore::check::Finding;
using deploycore::check::Severity;
using deploycore::check::UnknownNames;

/// As the command shows a finding.
std::string FormatWarning(const Finding& warning) {
  // Gives, for example, "shop.deploy:4:13: warning[unknown-attribute]: " and then the text. Any
  // severity other than Error is shown as a warning.
  return warning.file + ":" + std::to_string(warning.line) + ":" + std::to_string(warning.column) +
         ": " + (warning.severity == Severity::Error ? "error" : "warning") + "[" + warning.code +
         "]: " + warning.text;
}

std::string WarningsOf(const std::string& text) {
  const platform::XmlSourceMap map = platform::ReadXmlSourceMap(text);
  // A text that can not be read returns its error instead of an empty string, so a case that
  // expects no findings can not pass by mistake.
  if (!map) return "not read: " + map.error;
  std::string shown;
  for (const Finding& warning : UnknownNames(map, "shop.deploy"))
    shown += FormatWarning(warning) + "\n";
  return shown;
}

// `what` is printed when a case fails. `warnings` holds all expected lines in order, each ended by
// a newline, and is empty when nothing should be reported.
struct NameCase {
  const char* what;
  const char* text;
  const char* warnings;
};

TEST(UnknownNamesTest, ReportsWhatTheLibraryDoesNotRead) {
  // Lines and columns count from 1 and point at the name, not the bracket: after four spaces
  // "<Taget" has its bracket in column 5 and is expected at 5:6. In the case below an unknown
  // element, "naem" is misspelt on purpose and must not appear in the output.
  const NameCase cases[] = {
      {"every name known, in the letters the library finds",
       R"(<?xml version="1.0"?>
<DEPLOY xmlns="urn:x" xmlns:d="urn:d">
  <platform NAME="web">
    <TARGET Name="a" DEPLOY="all" Include="x" EXCLUDE="y" ignore-assets="yes" include-once="z"/>
  </platform>
</DEPLOY>)",
       ""},
      {"misspelt attributes and elements",
       "<Deploy>\n  <Platform name=\"web\">\n    <Target name=\"a\" deploy=\"all\"\n"
       "            exlude=\"x\" />\n    <Taget name=\"b\"/>\n  </Platform>\n</Deploy>",
       "shop.deploy:4:13: warning[unknown-attribute]: unknown attribute \"exlude\" of Target; did "
       "you mean "
       "\"exclude\"?\n"
       "shop.deploy:5:6: warning[unknown-element]: unknown element \"Taget\" in Platform; did you "
       "mean "
       "\"Target\"?\n"},
      {"the exact names in other letters",
       R"(<Deploy><Platform name="p"><Target Ignore-Assets="yes" Include-Once="a"/></Platform></Deploy>)",
       "shop.deploy:1:36: warning[unknown-attribute]: unknown attribute \"Ignore-Assets\" of "
       "Target; did you mean "
       "\"ignore-assets\"?\n"
       "shop.deploy:1:56: warning[unknown-attribute]: unknown attribute \"Include-Once\" of "
       "Target; did you mean "
       "\"include-once\"?\n"},
      {"a second attribute of one name in other letters",
       R"(<Deploy><Platform name="p" NAME="q"><Target include="a" Include="b"/></Platform></Deploy>)",
       "shop.deploy:1:28: warning[repeated-attribute]: attribute \"NAME\" of Platform repeats "
       "\"name\" in other "
       "letters; only the first is read\n"
       "shop.deploy:1:57: warning[repeated-attribute]: attribute \"Include\" of Target repeats "
       "\"include\" in other "
       "letters; only the first is read\n"},
      {"nothing near enough",
       R"(<Deploy version="2"><Platform id="p"><Target><Rule/></Target></Platform></Deploy>)",
       "shop.deploy:1:9: warning[unknown-attribute]: unknown attribute \"version\" of Deploy\n"
       "shop.deploy:1:31: warning[unknown-attribute]: unknown attribute \"id\" of Platform\n"
       "shop.deploy:1:47: warning[unknown-element]: unknown element \"Rule\" in Target\n"},
      {"nothing below an unknown element",
       R"(<Deploy><Platforms><Platform naem="p"/></Platforms></Deploy>)",
       "shop.deploy:1:10: warning[unknown-element]: unknown element \"Platforms\" in Deploy; did "
       "you mean "
       "\"Platform\"?\n"},
      {"a prefixed name is another name",
       R"(<Deploy xmlns:d="urn:d"><d:Platform name="p"/></Deploy>)",
       "shop.deploy:1:26: warning[unknown-element]: unknown element \"d:Platform\" in Deploy; did "
       "you mean "
       "\"Platform\"?\n"},
      {"the document element", R"(<Deplyo><Platform name="p"/></Deplyo>)",
       "shop.deploy:1:2: error[no-deploy-element]: unknown document element \"Deplyo\"; did you "
       "mean \"Deploy\"?\n"},
  };
  // EXPECT_EQ lets the remaining cases run after a failure, and `what` tells which one failed.
  for (const NameCase& c : cases) EXPECT_EQ(WarningsOf(c.text), c.warnings) << c.what;
}

}  // namespace
