// What a run does with what its listings could not read or name, and with a
// source that changes while it is copied: each is reported once at out level,
// and the destination keeps what was published.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "destination/pipeline_test_support.h"
#include "messages/message_table.h"
#include "platform/testing/fault_injecting_file_system.h"

namespace deploycore {
namespace {

using platform::testing::FaultInjectingFileSystem;
using platform::testing::FileOperation;
using testing_support::Line;
using testing_support::PipelineTest;

constexpr std::uint32_t kAccessDenied = 13;  // EACCES; a code the run only passes on

class ListingGapsTest : public PipelineTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.valid());
    // The project: lib\ with a subfolder, all of it planned by one include.
    for (const char* name : {"lib\\a.txt", "lib\\sub\\b.txt", "lib\\sub\\deeper\\c.txt"}) {
      ASSERT_TRUE(writeProjectFile(name, name));
    }
    model.buildResults["app"] = {"lib\\a.txt"};
  }
  /// Publishes everything once, calls `between`, then runs again through
  /// `faults`.
  void publishTwice(FaultInjectingFileSystem& faults, const std::function<void()>& between = {}) {
    makeDestination(kTarget);
    ASSERT_TRUE(runAllPhases());
    ASSERT_TRUE(folder.exists(inDestination("lib\\sub\\deeper\\c.txt")));
    if (between) between();
    printer.clear();
    const auto use = fileSystem.use(faults);
    makeDestination(kTarget);
    ASSERT_TRUE(runAllPhases());
  }

  static constexpr const char* kTarget =
      R"(<Target name="app" deploy="build-result" include="lib" ignore-assets="yes"/>)";
};

TEST_F(ListingGapsTest, ASourceFolderThatCannotBeReadIsSaidAndWhatCameFromItIsKept) {
  FaultInjectingFileSystem faults(platform::NativeFileSystem());
  faults.failOn(FileOperation::ListDirectory, projectPath("lib\\sub\\"), kAccessDenied);
  // A file no longer in the project, beside it: the cleanup still goes.
  ASSERT_TRUE(folder.writeFile(inDestination("lib\\gone.txt"), "old"));
  publishTwice(faults);
  EXPECT_EQ(
      printer.at("out"),
      (std::vector<std::string>{
          Line("out", CreateMessage(kMessageSourceFolderUnreadable, kAccessDenied,
                                    projectPath("lib\\sub\\"), faults.errorText(kAccessDenied)))
              .second,
      }));
  EXPECT_TRUE(folder.exists(inDestination("lib\\sub\\b.txt")));
  EXPECT_TRUE(folder.exists(inDestination("lib\\sub\\deeper\\c.txt")));
  EXPECT_FALSE(folder.exists(inDestination("lib\\gone.txt")));
}

TEST_F(ListingGapsTest, ADestinationFolderThatCannotBeListedIsSaidOnceAndLeftAlone) {
  FaultInjectingFileSystem faults(platform::NativeFileSystem());
  faults.failOn(FileOperation::ListDirectory, destinationPath("lib\\sub\\"), kAccessDenied);
  publishTwice(faults, [&] {
    ASSERT_TRUE(writeProjectFile("lib\\sub\\b.txt", "changed"));
    ASSERT_TRUE(writeProjectFile("lib\\sub\\new.txt", "new"));
  });
  EXPECT_EQ(
      printer.at("out"),
      (std::vector<std::string>{
          Line("out", CreateMessage(kMessageDestinationFolderUnlisted, kAccessDenied,
                                    destinationPath("lib\\sub\\"), faults.errorText(kAccessDenied)))
              .second,
      }));
  // Nothing below it was copied or deleted, not even what is new or changed.
  EXPECT_EQ(folder.readFile(inDestination("lib\\sub\\b.txt")), "lib\\sub\\b.txt");
  EXPECT_FALSE(folder.exists(inDestination("lib\\sub\\new.txt")));
  EXPECT_TRUE(folder.exists(inDestination("lib\\sub\\deeper\\c.txt")));
}

TEST_F(ListingGapsTest, ASourceThatChangesWhileItIsCopiedIsSaidAndNotPutInPlace) {
  FaultInjectingFileSystem faults(platform::NativeFileSystem());
  faults.changeDuringCopy(
      projectPath("lib\\a.txt"), [] {},
      [&] { ASSERT_TRUE(writeProjectFile("lib\\a.txt", "the third version, longer")); });
  publishTwice(faults, [&] { ASSERT_TRUE(writeProjectFile("lib\\a.txt", "the second")); });
  EXPECT_EQ(printer.at("out"),
            (std::vector<std::string>{
                Line("out", CreateMessage(kMessageSourceChanged, projectPath("lib\\a.txt"),
                                          destinationPath("lib\\a.txt")))
                    .second,
            }));
  EXPECT_EQ(folder.readFile(inDestination("lib\\a.txt")), "lib\\a.txt");
}

}  // namespace
}  // namespace deploycore
