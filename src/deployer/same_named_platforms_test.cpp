// Platforms of one name publish into one folder, wherever they stand in the
// deploy file: the cleanup keeps what any of them plans and deletes the rest
// once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deployer/deployer_driver.h"
#include "destination/pipeline_test_support.h"
#include "messages/recording_printer_test_support.h"
#include "platform/file_system.h"
#include "platform/testing/temp_folder.h"
#include "target/publish_context.h"

namespace deploycore {
namespace {

using platform::testing::TempFolder;

TEST(SameNamedPlatforms, ApartInTheFileTheyKeepEachOthersFilesAndDeleteTheRestOnce) {
  TempFolder folder;
  ASSERT_TRUE(folder.valid());
  ASSERT_TRUE(folder.writeFile("proj\\shop.deploy", R"(<Deploy>
      <Platform name="web"><Target name="app" deploy="all" include="app"/></Platform>
      <Platform name="api"><Target name="svc" deploy="all" include="svc"/></Platform>
      <Platform name="web"><Target name="lib" deploy="all" include="lib"/></Platform>
    </Deploy>)"));
  for (const char* name : {"proj\\app\\a.txt", "proj\\svc\\s.txt", "proj\\lib\\l.txt"}) {
    ASSERT_TRUE(folder.writeFile(name, "source"));
  }
  ASSERT_TRUE(folder.writeFile("proj\\.deploy\\default\\web\\stale.txt", "stale"));
  ASSERT_TRUE(folder.writeFile("proj\\.deploy\\default\\api\\old.txt", "old"));
  testing_support::TestProjectModel model;
  for (const char* target : {"app", "svc", "lib"}) {
    model.baseDirs[target] = folder.pathOf("proj\\" + std::string(target) + "\\");
  }
  for (const unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    for (const int run : {1, 2}) {
      SCOPED_TRACE(run);
      testing_support::RecordingPrinter printer;
      const PublishContext context{platform::NativeFileSystem(), printer.printer(), nullptr,
                                   workers};
      ASSERT_TRUE(Deployer::run(context, folder.pathOf("proj\\"), "Shop.proj", &model, ""));
      std::vector<std::string> deleted;
      for (const testing_support::PrintedLine& line : printer.lines()) {
        if (line.second.rfind("Delete ", 0) == 0) deleted.push_back(line.second);
      }
      // The first run of each count deletes what no platform plans, once.
      EXPECT_EQ(deleted.size(), run == 1 && workers == 1 ? 2u : 0u);
      for (const char* published :
           {"proj\\.deploy\\default\\web\\app\\a.txt", "proj\\.deploy\\default\\web\\lib\\l.txt",
            "proj\\.deploy\\default\\api\\svc\\s.txt"}) {
        EXPECT_EQ(folder.readFile(published), "source") << published;
      }
      EXPECT_FALSE(folder.exists("proj\\.deploy\\default\\web\\stale.txt"));
      EXPECT_FALSE(folder.exists("proj\\.deploy\\default\\api\\old.txt"));
    }
  }
}

}  // namespace
}  // namespace deploycore
