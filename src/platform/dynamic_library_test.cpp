/*
 * Checks that a loaded system library hands out the functions it exports, and that an unknown name
 * or a failed load gives nullptr.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A library every system of ours has, and a function it exports.
#if defined(_WIN32)
constexpr const char* kSystemLibrary = "kernel32.dll";
constexpr const char* kExport = "GetTickCount";
#else
constexpr const char* kSystemLibrary = "libm.so.6";
constexpr const char* kExport = "cos";
#endif

using Function = void (*)();

TEST(DynamicLibrary, FindsTheExportsOfALoadedLibraryAndOnlyThose) {
  DynamicLibrary library;
  std::string error;
  ASSERT_TRUE(library.load(kSystemLibrary, error)) << error;
  EXPECT_EQ(error, "");
  // The pointer is only compared, never called, so one plain function type serves for either
  // platform's export.
  EXPECT_NE(library.entry<Function>(kExport), nullptr);
  EXPECT_EQ(library.entry<Function>("NoSuchExportAnywhere"), nullptr);
}

TEST(DynamicLibrary, AMissingFileIsNotLoadedAndSaysWhy) {
  const fs::path missing = fs::temp_directory_path() / "dc-no-such-library.dll";
  DynamicLibrary library;
  std::string error;
  EXPECT_FALSE(library.load(missing.string(), error));
  EXPECT_NE(error, "");
  // The name is one that the library above does export, so nullptr here comes from the failed
  // load.
  EXPECT_EQ(library.entry<Function>(kExport), nullptr);
}

}  // namespace
}  // namespace platform
