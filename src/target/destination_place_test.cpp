#include "target/destination_place.h"

#include <gtest/gtest.h>

#include <string>

#include "util/path_containment.h"

namespace deploycore {
namespace {

TEST(DestinationPlaceOf, LeadsOutOfTheFolderForNamesFromOutsideTheProject) {
  const std::string destination = "C:\\p\\.deploy\\default\\win32";
  EXPECT_EQ(DestinationPlaceOf(destination, ".\\bin\\a.dll"),
            "C:\\p\\.deploy\\default\\win32\\bin\\a.dll");
  // A file on another drive keeps its own path as relative name.
  EXPECT_EQ(DestinationPlaceOf(destination, "D:\\lib\\a.dll"), "D:\\lib\\a.dll");
  EXPECT_FALSE(LiesStrictlyBelow(DestinationPlaceOf(destination, "D:\\lib\\a.dll"), destination));
  EXPECT_FALSE(
      LiesStrictlyBelow(DestinationPlaceOf(destination, "..\\..\\lib\\a.dll"), destination));
}

}  // namespace
}  // namespace deploycore
