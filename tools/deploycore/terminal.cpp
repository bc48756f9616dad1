/*
 * Decides from the CI environment variable alone; the comparison is exact, so "False" counts as
 * set.
 */
#include "terminal.h"

#include <cstdlib>
#include <string>

namespace deploycore::cli {

bool RunsInContinuousIntegration() {
  const char* value = std::getenv("CI");
  if (value == nullptr) return false;
  const std::string text(value);
  return !text.empty() && text != "0" && text != "false" && text != "FALSE";
}

}  // namespace deploycore::cli
