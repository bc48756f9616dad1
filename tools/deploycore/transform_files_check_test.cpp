// Transform files beside the planned configuration files, through the whole check.

#include "transform_files_check.h"

#include <gtest/gtest.h>

#include "check_test_project.h"

namespace {

using deploycore::cli::testing::CheckProject;
using Lines = std::vector<std::string>;

constexpr const char* kWebAndApi = R"(<Deploy><Platform name="p">
  <Target name="web" deploy="all-files" exclude="web\old.config"/>
  <Target name="api" deploy="all"/>
</Platform></Deploy>)";

struct TransformCase {
  const char* what;
  Lines deployFiles;  ///< besides shop.release.deploy
  Lines files;        ///< besides web\web.config, web\old.config, api\App.config
  Lines warnings;
};

TEST(TransformFilesCheckTest, ReportsTransformFilesNoPublicationUses) {
  const TransformCase cases[] = {
      {"each one used",
       {"shop.deploy"},
       {"web\\web.config.deploy", "web\\web.config.release.deploy", "api\\App.config.deploy",
        "web\\notes.deploy", "web\\web.config.txt", "web\\web.configs.release.deploy"},
       {}},
      {"no deploy file for the configuration",
       {},
       {"web\\web.config.staging.deploy", "web\\web.config.deploy", "web\\web.config.a.b.deploy"},
       {"web/web.config.a.b.deploy: warning: transform file \"web.config.a.b.deploy\" is used "
        "by no configuration: there is no deploy file shop.a.b.deploy",
        "web/web.config.deploy: warning: transform file \"web.config.deploy\" is used by no "
        "configuration: there is no deploy file shop.deploy",
        "web/web.config.staging.deploy: warning: transform file \"web.config.staging.deploy\" "
        "is used by no configuration: there is no deploy file shop.staging.deploy"}},
      {"a name in other letters",
       {},
       {"api\\app.config.release.deploy", "web\\web.config.Release.DEPLOY"},
       {"api/app.config.release.deploy: warning: transform file \"app.config.release.deploy\" "
        "differs only in letter case from \"App.config.release.deploy\", the name publishing "
        "looks for (on Linux it is not used)",
        "web/web.config.Release.DEPLOY: warning: transform file \"web.config.Release.DEPLOY\" "
        "differs only in letter case from \"web.config.release.deploy\", the name publishing "
        "looks for (on Linux it is not used)"}},
      {"beside a configuration file that is not published",
       {},
       {"web\\old.config.staging.deploy", "docs\\web.config.staging.deploy"},
       {}},
  };
  for (const TransformCase& c : cases) {
    CheckProject project;
    project.write("shop.release.deploy", kWebAndApi);
    for (const std::string& name : c.deployFiles) project.write(name, kWebAndApi);
    for (const char* name : {"web\\web.config", "web\\old.config", "api\\App.config"}) {
      project.write(name);
    }
    for (const std::string& name : c.files) project.write(name);
    EXPECT_EQ(project.warnings("release"), c.warnings) << c.what;
  }
}

}  // namespace
