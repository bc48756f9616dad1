/*
 * Checks ReadInputFile and AbsoluteNativePath against real files in a temporary folder that each
 * test makes for itself. A table pairs names with the expected problem and bytes, covering
 * readable files, a folder and missing paths. On POSIX a named pipe is tried as well. The last
 * test covers absolute and relative paths.
 */
#include "platform/input_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/native_path.h"
#include "platform/output_file.h"
#include "platform/testing/temp_folder.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

TEST(InputFileTest, ReadsOnlyARegularFileWhole) {
  testing::TempFolder folder;
  ASSERT_TRUE(folder.valid());
  const std::string large(200000, 'x');
  ASSERT_TRUE(folder.writeFile("model.json", "{\"targets\": {}}\n"));
  ASSERT_TRUE(folder.writeFile("empty.json", ""));
  ASSERT_TRUE(folder.writeFile("large.xml", large));
  ASSERT_TRUE(folder.makeFolder("folder"));
  const struct {
    const char* name;
    InputProblem problem;
    std::optional<std::string> bytes;
  } cases[] = {
      {"model.json", InputProblem::None, "{\"targets\": {}}\n"},
      {"empty.json", InputProblem::None, ""},
      {"large.xml", InputProblem::None, large},
      {"folder", InputProblem::Folder, std::nullopt},
      {"missing.json", InputProblem::NoSuchFile, std::nullopt},
      {"missing\\model.json", InputProblem::NoSuchFile, std::nullopt},
      {"model.json\\below", InputProblem::NoSuchFile, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The table's names use the library's `\`, so they pass through ToNativePath: on POSIX
    // model.json\below ends in model.json/below, a step beneath a regular file, which must count
    // as NoSuchFile.
    const InputFile file = ReadInputFile(ToNativePath(folder.pathOf(c.name)));
    EXPECT_EQ(file.problem, c.problem);
    // Compares optionals, so empty.json must yield a present, empty string; an absent value would
    // fail.
    EXPECT_EQ(file.bytes, c.bytes);
  }
}

#if !defined(_WIN32)
TEST(InputFileTest, APipeIsNotWaitedOn) {
  testing::TempFolder folder;
  ASSERT_TRUE(folder.valid());
  const std::string fifo = ToNativePath(folder.pathOf("model.json"));
  // Mode 0600 lets the owner read the pipe, so a refusal comes from its type, not its permissions.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without a writer, opening it to read would wait for one.
  const InputFile file = ReadInputFile(fifo);
  EXPECT_EQ(file.problem, InputProblem::NotRegularFile);
  EXPECT_FALSE(file.bytes);
}
#endif

TEST(InputFileTest, AbsolutePathsStayRelativeOnesAreMadeFromTheCurrentFolder) {
  testing::TempFolder folder;
  ASSERT_TRUE(folder.valid());
  ASSERT_TRUE(folder.writeFile("report.json", "old"));
  const std::string absolute = ToNativePath(folder.pathOf("report.json"));
  std::uint32_t error = 0;
  EXPECT_EQ(AbsoluteNativePath(absolute, error), absolute);
  // A relative name is put below a folder, and the outcome stays as it is.
  const std::optional<std::string> here = AbsoluteNativePath("report.json", error);
  // Stops the test here on failure, since the lines below dereference the result.
  ASSERT_TRUE(here) << error;
  // "/report.json" alone has 12 characters, exactly the bound, so a longer result proves that a
  // folder's name precedes it.
  EXPECT_GT(here->size(), std::string("report.json").size() + 1) << *here;
  EXPECT_TRUE(here->ends_with("/report.json") || here->ends_with("\\report.json")) << *here;
  EXPECT_EQ(AbsoluteNativePath(*here, error), *here);
}

}  // namespace
}  // namespace platform
