// What merging a configuration file with its transform file would meet,
// through the whole check.

#include "check/transform_content_check.h"

#include <gtest/gtest.h>

#include "check_test_project.h"

namespace {

using deploycore::cli::testing::CheckProject;
using Lines = std::vector<std::string>;

// A single target that takes all files of the folder web, so web.config is among the published
// files and its transform file is checked.
constexpr const char* kDeploy = R"(<Deploy><Platform name="p">
  <Target name="web" deploy="all-files"/>
</Platform></Deploy>)";

// The cases depend on the order here: the first add is the one with key Environment, and the
// findings name it when no better match exists. There is no remove, customErrors or
// connectionStrings element, so a transform that brings one adds a copy.
constexpr const char* kConfig = R"(<?xml version="1.0"?>
<configuration>
  <appSettings>
    <add key="Environment" value="Development" />
    <add key="Log" value="on" />
  </appSettings>
  <system.web>
    <compilation debug="true" targetFramework="4.8" />
  </system.web>
</configuration>)";

// One transform file and the exact findings it must give against kConfig.
struct ContentCase {
  // Printed when the comparison fails, to tell which case it was.
  const char* what;
  std::string transform;
  // Complete and in order; an empty list means that the transform must pass without a finding.
  Lines findings;
};

TEST(TransformContentCheckTest, ReportsWhatTheMergeWouldMeet) {
  // Findings show the path with forward slashes, although the files are written below with
  // backslashes.
  const std::string file = "web/web.config.deploy";
  const ContentCase cases[] = {
      {"a transform that merges as meant (an element of a kind changes by its name alone)",
       R"(<configuration>
  <appSettings>
    <add key="Environment" value="Production" />
    <add key="Log" value="off" />
  </appSettings>
  <system.web>
    <compilation debug="false" />
    <customErrors mode="On">text goes along with a copy</customErrors>
  </system.web>
</configuration>)",
       {}},
      {"a second element of one name",
       R"(<configuration>
  <appSettings>
    <add key="FeatureX" value="on" />
  </appSettings>
</configuration>)",
       {file +
        ":3:6: warning[match-by-name-only]: add key=FeatureX matches the first add "
        "(key=Environment) of web.config by its name only and will change its key; a transform "
        "cannot add a second element of one name"}},
      {"two new elements of one name: the second stands for the first one's copy",
       R"(<configuration>
  <appSettings>
    <remove key="Old" />
    <remove key="Older" /></appSettings>
  <connectionStrings><add name="Main" /><add name="Reports" /></connectionStrings>
</configuration>)",
       {file +
        ":4:6: warning[match-by-name-only]: remove key=Older matches the first remove (key=Old) "
        "of web.config by its name only and will change its key; a transform cannot add a "
        "second element of one name"}},
      {"an attribute the configuration element lacks, first",
       R"(<configuration><appSettings><add value="x" key="Log" /></appSettings></configuration>)",
       {file +
        ":1:30: warning[match-by-name-only]: add value=x matches the first add (value=Development) "
        "of web.config by its name only and will change its value; a transform cannot add a "
        "second element of one name"}},
      {"text and CDATA of matched elements",
       "<configuration>\n  <appSettings>Production<add key=\"Log\"><![CDATA[off]]></add>"
       "</appSettings>\n</configuration>",
       {file + ":2:4: warning[ignored-text]: the text of appSettings is ignored: the merge takes "
               "only elements and attributes from a transform",
        file + ":2:27: warning[ignored-text]: the text of add is ignored: the merge takes only "
               "elements and attributes from a transform"}},
      {"a top element misspelt",
       "<configuraton>\n  <appSettings />\n</configuraton>",
       {file +
        ":1:2: error[top-element-differs]: the top element <configuraton> differs from "
        "<configuration> of web.config: the transform can change nothing, and publishing does "
        "not deploy web.config"}},
      {"a top element in other letters",
       "<Configuration>\n  <appSettings />\n</Configuration>",
       {file +
        ":1:2: error[top-element-differs]: the top element <Configuration> differs from "
        "<configuration> of web.config: the transform can change nothing, and publishing does "
        "not deploy web.config"}},
      {"not well-formed",
       "<configuration>\n  <appSettings>\n</configuration>",
       {file + ":3:3: error[transform-unreadable]: transform file \"web.config.deploy\" can not be "
               "read: Start-end tags mismatch at line 3, column 3; publishing does not deploy "
               "web.config"}},
  };
  // Each case gets a new project, so no file of one case can affect the next.
  for (const ContentCase& c : cases) {
    CheckProject project;
    project.write("shop.deploy", kDeploy);
    project.write("web\\web.config", kConfig);
    project.write("web\\web.config.deploy", c.transform);
    // The whole lists are compared, so an unexpected extra finding fails the case as much as a
    // lost one. The check goes on after a failure and covers the remaining cases.
    EXPECT_EQ(project.warnings(), c.findings) << c.what;
  }
}

/// Only the transform file of the configuration checked is merged.
TEST(TransformContentCheckTest, ReadsTheTransformFileOfTheConfigurationChecked) {
  // The same project is checked for two configurations in turn. The release transform file is
  // broken on purpose, which makes it visible whether it was read.
  CheckProject project;
  project.write("shop.release.deploy", kDeploy);
  project.write("web\\web.config", kConfig);
  // The elements are never closed, so reading this file must give exactly one finding.
  project.write("web\\web.config.release.deploy", "<configuration><appSettings>");
  // Only the number is compared, because the wording for an unreadable transform file is covered
  // by the cases above.
  EXPECT_EQ(project.warnings("release").size(), 1u);
  // The default configuration has no name part in its file names: shop.deploy goes with
  // web.config.deploy.
  project.write("shop.deploy", kDeploy);
  project.write("web\\web.config.deploy", "<configuration/>");
  // The broken release file is still in the folder, so an empty list proves that it was left
  // alone. It is not reported as unused either, since shop.release.deploy exists.
  EXPECT_EQ(project.warnings(""), Lines{}) << "the other configuration's is not read";
}

}  // namespace
