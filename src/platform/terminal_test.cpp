/*
 * Checks with a temporary file that a stream which is no terminal also reports zero columns.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace platform {
namespace {

TEST(Terminal, AFileIsNoTerminal) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(IsTerminal(file));
  EXPECT_EQ(TerminalColumns(file), 0u);
  std::fclose(file);
}

}  // namespace
}  // namespace platform
