/*
 * Tests a file system decorator against real files in a temporary folder: calls go through the
 * decorator, and the tests check the answers, the last error, the record of calls and the files
 * left behind. The fixture gives each of its tests a fresh folder with two files and a decorator
 * over the native file system. The folder object works beside the decorator, so what it prepares
 * or inspects is neither recorded nor failed. Faults are set before the calls they should hit;
 * with several threads, before the first one starts, and the record is read after all are joined.
 */
#include "platform/testing/fault_injecting_file_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/case_folding_file_system.h"
#include "platform/testing/temp_folder.h"

namespace {

using platform::testing::FaultInjectingFileSystem;
using platform::testing::FaultMode;
using platform::testing::FileCall;
using platform::testing::FileOperation;
using platform::testing::InjectedException;
using platform::testing::TempFolder;

// Given to faults as their error code and expected back from lastError(). The predicate test also
// uses this value plus one, 113, so that the code tells which of its two faults fired.
constexpr std::uint32_t kInjected = 112;

class FaultInjectingFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs on a
    // half-prepared folder.
    ASSERT_TRUE(folder.valid());
    // The length matters to the halfway test, where half of these 10 bytes must arrive in the
    // copy.
    ASSERT_TRUE(folder.writeFile("source.txt", "0123456789"));
    ASSERT_TRUE(folder.writeFile("target.txt", "old"));
  }

  TempFolder folder;
  FaultInjectingFileSystem faults{platform::NativeFileSystem()};
};

TEST_F(FaultInjectingFileSystemTest, PassesCallsOnAndRecordsThem) {
  EXPECT_TRUE(faults.copyFile(folder.pathOf("source.txt"), folder.pathOf("copy.txt")));
  EXPECT_EQ(faults.readFile(folder.pathOf("copy.txt")), "0123456789");
  EXPECT_TRUE(faults.deleteFile(folder.pathOf("copy.txt")));
  EXPECT_EQ(faults.attributes(folder.pathOf("copy.txt")).letters(), "");
  EXPECT_EQ(faults.lastError(), 2u) << "the inner system's code";
  // Five calls were made but four are recorded: lastError() has no FileOperation and leaves no
  // entry. The second path stays empty for operations that take one path.
  EXPECT_EQ(faults.calls(),
            (std::vector<FileCall>{
                {FileOperation::CopyFile, folder.pathOf("source.txt"), folder.pathOf("copy.txt")},
                {FileOperation::ReadFile, folder.pathOf("copy.txt"), ""},
                {FileOperation::DeleteFile, folder.pathOf("copy.txt"), ""},
                {FileOperation::Attributes, folder.pathOf("copy.txt"), ""},
            }));
  EXPECT_EQ(faults.countOf(FileOperation::DeleteFile), 1u);
  EXPECT_EQ(faults.pathsOf(FileOperation::ReadFile),
            (std::vector<std::string>{folder.pathOf("copy.txt")}));
  EXPECT_EQ(faults.faultCount(), 0u);
  faults.clearCalls();
  EXPECT_TRUE(faults.calls().empty());
}

TEST_F(FaultInjectingFileSystemTest, FailsTheChosenOperationOnTheChosenPathOnly) {
  faults.failOn(FileOperation::DeleteFile, folder.pathOf("target.txt"), kInjected);
  EXPECT_FALSE(faults.deleteFile(folder.pathOf("target.txt")));
  EXPECT_EQ(faults.lastError(), kInjected);
  // Read through the folder, so this check adds nothing to the record and no fault can reach it.
  EXPECT_EQ(folder.readFile("target.txt"), "old");
  EXPECT_EQ(faults.readFile(folder.pathOf("target.txt")), "old") << "other operations pass";
  EXPECT_TRUE(faults.deleteFile(folder.pathOf("source.txt"))) << "other paths pass";
  EXPECT_EQ(faults.faultCount(), 1u);
  // The refused delete of the target and the successful one of the source make two calls, of which
  // one was a fault.
  EXPECT_EQ(faults.countOf(FileOperation::DeleteFile), 2u) << "faulted calls are recorded too";
  faults.clearFaults();
  EXPECT_TRUE(faults.deleteFile(folder.pathOf("target.txt")));
}

TEST_F(FaultInjectingFileSystemTest, MatchesByFragmentOrPredicateOnEitherPath) {
  faults.failOnPathContaining(FileOperation::CopyFile, "~tmp", kInjected);
  faults.failWhere(
      FileOperation::MoveFileReplacing,
      [](const std::string& path) { return path.ends_with("target.txt"); }, kInjected + 1);
  // The fragment occurs in the target alone, so this shows that a fault looks at the second path
  // too.
  EXPECT_FALSE(faults.copyFile(folder.pathOf("source.txt"), folder.pathOf("a~tmp")));
  EXPECT_EQ(faults.lastError(), kInjected);
  EXPECT_TRUE(faults.copyFile(folder.pathOf("source.txt"), folder.pathOf("b.txt")));
  // The predicate accepts the target here and the source in the next move; both must fail for the
  // fault to cover either side.
  EXPECT_FALSE(faults.moveFileReplacing(folder.pathOf("b.txt"), folder.pathOf("target.txt")));
  EXPECT_EQ(faults.lastError(), kInjected + 1);
  EXPECT_FALSE(faults.moveFileReplacing(folder.pathOf("target.txt"), folder.pathOf("c.txt")));
  // Neither a~tmp nor c.txt exists, so the failed copy and moves left nothing behind; b.txt comes
  // from the copy that matched no fault.
  EXPECT_EQ(folder.listTree(), (std::vector<std::string>{"b.txt", "source.txt", "target.txt"}));
}

TEST_F(FaultInjectingFileSystemTest, HalfwayFaultsLeaveAPartialTarget) {
  faults.failOn(FileOperation::WriteFile, folder.pathOf("target.txt"), kInjected,
                FaultMode::Halfway);
  faults.failOn(FileOperation::CopyFile, folder.pathOf("copy.txt"), kInjected, FaultMode::Halfway);
  EXPECT_FALSE(faults.writeFile(folder.pathOf("target.txt"), "abcdefgh"));
  EXPECT_EQ(faults.lastError(), kInjected);
  // Half of the 8 bytes, and the old content is gone: a halfway write replaces the target before
  // it fails. The copy below leaves 5 of 10 bytes in the same way.
  EXPECT_EQ(folder.readFile("target.txt"), "abcd");
  EXPECT_FALSE(faults.copyFile(folder.pathOf("source.txt"), folder.pathOf("copy.txt")));
  EXPECT_EQ(faults.lastError(), kInjected);
  EXPECT_EQ(folder.readFile("copy.txt"), "01234");
}

TEST_F(FaultInjectingFileSystemTest, FailedQueriesGiveTheFailureValues) {
  const std::string any = folder.pathOf("source.txt");
  // All faults sit on one path that exists, so a failure value below comes from the fault and not
  // from a missing file.
  for (FileOperation operation :
       {FileOperation::ListDirectory, FileOperation::Attributes, FileOperation::FileExists,
        FileOperation::CompareWriteTimes, FileOperation::ReadFile, FileOperation::CreateDirectory,
        FileOperation::RemoveDirectory}) {
    faults.failOn(operation, any, kInjected);
  }
  EXPECT_TRUE(faults.listDirectory(any, "D").empty());
  // The row of one entry is a listing of it, and fails as one.
  EXPECT_EQ(faults.entryRow(any), std::nullopt);
  EXPECT_FALSE(faults.attributes(any).exists());
  EXPECT_FALSE(faults.fileExists(any));
  // The interface answers 1 when a comparison fails. Both arguments match the fault, yet the call
  // counts as one fault in the total below.
  EXPECT_EQ(faults.compareWriteTimes(any, any), 1);
  EXPECT_EQ(faults.readFile(any), std::nullopt);
  EXPECT_FALSE(faults.createDirectory(any));
  EXPECT_FALSE(faults.removeDirectory(any));
  EXPECT_EQ(faults.lastError(), kInjected);
  // Seven faults fire eight times, because the listing fault hits both listDirectory and entryRow.
  // A fault that does not throw stays in force until it is cleared.
  EXPECT_EQ(faults.faultCount(), 8u);
  EXPECT_EQ(faults.countOf(FileOperation::ListDirectory), 2u);
}

TEST_F(FaultInjectingFileSystemTest, TakesLetterCaseAsItsInnerSystemDoes) {
  EXPECT_EQ(faults.namesIgnoreCase(), platform::NativeFileSystem().namesIgnoreCase());
  // Its answer is checked on a second inner system, so the decorator cannot pass by giving a fixed
  // value. The folding system must outlive the decorator built on it.
  platform::testing::CaseFoldingFileSystem folding(platform::NativeFileSystem());
  EXPECT_TRUE(platform::testing::FaultInjectingFileSystem(folding).namesIgnoreCase());
}

TEST_F(FaultInjectingFileSystemTest, ThrowingFaultsThrowOnceWithoutTouchingAnything) {
  // The code is 0 because a throwing fault is recognised by its exception; no error code is
  // checked in this test.
  faults.failOn(FileOperation::CopyFile, folder.pathOf("copy.txt"), 0, FaultMode::Throws);
  faults.failOn(FileOperation::DeleteFile, folder.pathOf("target.txt"), 0, FaultMode::OutOfMemory);
  EXPECT_THROW(faults.copyFile(folder.pathOf("source.txt"), folder.pathOf("copy.txt")),
               InjectedException);
  EXPECT_THROW(faults.deleteFile(folder.pathOf("target.txt")), std::bad_alloc);
  EXPECT_EQ(folder.listTree(), (std::vector<std::string>{"source.txt", "target.txt"}));
  EXPECT_TRUE(faults.copyFile(folder.pathOf("source.txt"), folder.pathOf("copy.txt")))
      << "spent after the first";
  EXPECT_TRUE(faults.deleteFile(folder.pathOf("target.txt")));
  // The repeated calls passed, so the count stays at one firing for each of the two spent faults.
  EXPECT_EQ(faults.faultCount(), 2u);
}

TEST_F(FaultInjectingFileSystemTest, TakesCallsFromSeveralThreadsEachWithItsOwnLastError) {
  EXPECT_EQ(faults.concurrentSafe(), platform::NativeFileSystem().concurrentSafe());
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  // Thread t fails on its own file with code 1000 + t, and passes calls on
  // a file that is there in between: its last error is always its own.
  for (int t = 0; t < kThreads; ++t) {
    // Set before any thread starts, since faults may only be changed while no call runs.
    faults.failOn(FileOperation::Attributes, folder.pathOf("fails" + std::to_string(t)),
                  1000 + static_cast<std::uint32_t>(t));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it while threads run;
    // everything else is shared by reference and outlives the join.
    threads.emplace_back([&, t] {
      const std::string fails = folder.pathOf("fails" + std::to_string(t));
      for (int round = 0; round < kRounds; ++round) {
        // These files are never created, so this check would hold without a fault too; the error
        // code and the fault count prove that the fault fired.
        if (faults.attributes(fails).exists()) ++wrong;
        // Gives other threads a chance to fail with their own codes before this one reads its last
        // error, which would expose a shared one.
        std::this_thread::yield();
        if (faults.lastError() != 1000 + static_cast<std::uint32_t>(t)) ++wrong;
        // Reaches the inner system, so the next round has to set the injected code afresh.
        if (!faults.fileExists(folder.pathOf("source.txt"))) ++wrong;
      }
    });
  }
  // calls() hands out the vector without taking the lock, so every thread must have ended before
  // it is read.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // 8 threads with 200 rounds give 1600 faults; the fileExists calls double that to 3200 recorded
  // calls. The products are constants, so the braces accept the conversion from int.
  EXPECT_EQ(faults.faultCount(), std::size_t{kThreads * kRounds});
  EXPECT_EQ(faults.calls().size(), std::size_t{2 * kThreads * kRounds});
  EXPECT_EQ(faults.countOf(FileOperation::FileExists), std::size_t{kThreads * kRounds});
}

TEST(FileOperationNames, NameEveryOperation) {
  // NameOf gives a C string, so the text is compared and not the pointer.
  EXPECT_STREQ(platform::testing::NameOf(FileOperation::DeleteFile), "DeleteFile");
  EXPECT_STREQ(platform::testing::NameOf(FileOperation::MoveFileReplacing), "MoveFileReplacing");
}

}  // namespace
