/*
 * Checks NativeSeparators against one table that holds both the Windows and the POSIX result of
 * each text, of which the build compares only its own.
 */
#include "platform/native_path.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(NativePath, EitherSeparatorBecomesThisSystems) {
  // Separators are exchanged one for one and never merged: `c//d` keeps two.
  const struct {
    std::string written;
    std::string windows;
    std::string posix;
  } cases[] = {
      {"bin/app.exe", "bin\\app.exe", "bin/app.exe"},
      {"bin\\app.exe", "bin\\app.exe", "bin/app.exe"},
      {"a/b\\c//d", "a\\b\\c\\\\d", "a/b/c//d"},
      {"\\\\server\\share", "\\\\server\\share", "//server/share"},
      {"name", "name", "name"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
#if defined(_WIN32)
    EXPECT_EQ(NativeSeparators(c.written), c.windows) << c.written;
#else
    EXPECT_EQ(NativeSeparators(c.written), c.posix) << c.written;
#endif
  }
}

}  // namespace
}  // namespace platform
