// Transform files beside the planned configuration files, through the whole check.

#include "check/transform_files_check.h"

#include <gtest/gtest.h>

#include "check_test_project.h"

namespace {

using deploycore::cli::testing::CheckProject;
using Lines = std::vector<std::string>;

// Used as the content of every deploy file in these tests. old.config is excluded from its target,
// which gives a configuration file that exists but is not published.
constexpr const char* kWebAndApi = R"(<Deploy><Platform name="p">
  <Target name="web" deploy="all-files" exclude="web\old.config"/>
  <Target name="api" deploy="all"/>
</Platform></Deploy>)";

#if defined(_WIN32)
// File names are looked up without regard to letter case here, so the file is found under the
// expected name.
const std::string kUsed = "it is used";
#else
// Where letter case counts, a file in other letters is used only as long as the exact name is
// absent, and the message gives that reason.
const std::string kUsed = "it is used, as no file has that name";
#endif

// The files added to a fixed base project and the warnings that they must cause when release is
// checked.
struct TransformCase {
  const char* what;
  Lines deployFiles;  ///< besides shop.release.deploy
  Lines files;        ///< besides web\web.config, web\old.config, api\App.config
  Lines warnings;
};

// Two findings are told apart: a transform file whose configuration has no deploy file, and one
// whose name differs only in letter case from the expected one.
TEST(TransformFilesCheckTest, ReportsTransformFilesNoPublicationUses) {
  // The text between the configuration file's name and the ending is the configuration, dots
  // included: web.config.a.b.deploy needs shop.a.b.deploy, and web.config.deploy needs
  // shop.deploy. A name must continue with a dot after web.config to count, so
  // web.configs.release.deploy is passed over. Warnings come sorted by path, not in the order of
  // writing, and capitals sort first, so Web.config precedes web.config. With an exact name
  // present, only the file in other letters is reported. The docs folder belongs to no target and
  // gives nothing.
  const TransformCase cases[] = {
    {"each one used",
     {"shop.deploy"},
     {"web\\web.config.deploy", "web\\web.config.release.deploy", "api\\App.config.deploy",
      "web\\notes.deploy", "web\\web.config.txt", "web\\web.configs.release.deploy"},
     {}},
    {"no deploy file for the configuration",
     {},
     {"web\\web.config.staging.deploy", "web\\web.config.deploy", "web\\web.config.a.b.deploy"},
     {"web/web.config.a.b.deploy: warning[unused-transform]: transform file "
      "\"web.config.a.b.deploy\" is used "
      "by no configuration: there is no deploy file shop.a.b.deploy",
      "web/web.config.deploy: warning[unused-transform]: transform file \"web.config.deploy\" is "
      "used by no "
      "configuration: there is no deploy file shop.deploy",
      "web/web.config.staging.deploy: warning[unused-transform]: transform file "
      "\"web.config.staging.deploy\" "
      "is used by no configuration: there is no deploy file shop.staging.deploy"}},
    {"a name in other letters",
     {},
     {"api\\app.config.release.deploy", "web\\web.config.Release.DEPLOY"},
     {"api/app.config.release.deploy: warning[transform-name-case]: transform file "
      "\"app.config.release.deploy\" "
      "differs only in letter case from \"App.config.release.deploy\", the name publishing "
      "looks for (" +
          kUsed + ")",
      "web/web.config.Release.DEPLOY: warning[transform-name-case]: transform file "
      "\"web.config.Release.DEPLOY\" "
      "differs only in letter case from \"web.config.release.deploy\", the name publishing "
      "looks for (" +
          kUsed + ")"}},
#if !defined(_WIN32)
    // Names one folder holds only where letter case keeps them apart.
    {"beside the exact name",
     {},
     {"web\\web.config.release.deploy", "web\\web.config.Release.deploy"},
     {"web/web.config.Release.deploy: warning[transform-name-case]: transform file "
      "\"web.config.Release.deploy\" "
      "differs only in letter case from \"web.config.release.deploy\", the name publishing "
      "looks for (it is not used: \"web.config.release.deploy\" is)"}},
    {"two in other letters",
     {},
     {"web\\web.config.Release.deploy", "web\\Web.config.release.deploy"},
     {"web/Web.config.release.deploy: warning[transform-name-case]: transform file "
      "\"Web.config.release.deploy\" "
      "differs only in letter case from \"web.config.release.deploy\", the name publishing "
      "looks for (it is not used: neither is any of the 2 files of that name in other letter "
      "case)",
      "web/web.config.Release.deploy: warning[transform-name-case]: transform file "
      "\"web.config.Release.deploy\" "
      "differs only in letter case from \"web.config.release.deploy\", the name publishing "
      "looks for (it is not used: neither is any of the 2 files of that name in other letter "
      "case)"}},
    {"a deploy file in other letters",
     {"Shop.Staging.deploy"},
     {"web\\web.config.staging.deploy"},
     {}},
#endif
    {"beside a configuration file that is not published",
     {},
     {"web\\old.config.staging.deploy", "docs\\web.config.staging.deploy"},
     {}},
  };
  // Every case starts from an empty project, because a leftover deploy file would make a transform
  // file count as used.
  for (const TransformCase& c : cases) {
    CheckProject project;
    // The release deploy file is always present, so a transform file for release is never reported
    // as lacking one.
    project.write("shop.release.deploy", kWebAndApi);
    // Only the names of these extra files matter to the cases, so they share one content.
    for (const std::string& name : c.deployFiles) project.write(name, kWebAndApi);
    // Well-formed, so that the merge meets nothing to say.
    for (const char* name : {"web\\web.config", "web\\old.config", "api\\App.config"}) {
      // The three configuration files exist in each case, including the excluded one, so that a
      // transform file beside it is passed over because it is not published and not because its
      // configuration file is absent.
      project.write(name, "<configuration/>");
    }
    // The same top element as in the configuration files is needed, since a different one would
    // add an error from the content check to the list.
    for (const std::string& name : c.files) project.write(name, "<configuration/>");
    // Two transform files in other letters are two published files of one
    // name on Windows, an error of their own.
    EXPECT_EQ(project.warnings("release", deploycore::cli::TargetFiles::Walked(),
                               {"name-differs-in-case"}),
              c.warnings)
        << c.what;
  }
}

}  // namespace
