#include "target/destination_place.h"

#include <gtest/gtest.h>

#include <string>

#include "util/path_containment.h"
#include "util/path_operations.h"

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

// A place is measured once its relative name's ".\" is dropped: the longest
// place is formed, one character more is too long to be formed, and the text
// a message shows for it is exactly as long as the place would be.
TEST(DestinationPlaceOf, IsMeasuredWithoutTheLeadingDotStep) {
  const std::string destination = "C:\\p\\.deploy\\default\\win32";
  for (const std::size_t length : {kMaxPathLength - 1, kMaxPathLength, kMaxPathLength + 1}) {
    const std::string name(length - destination.size() - 1, 'n');
    const std::string place = DestinationPlaceOf(destination, ".\\" + name);
    EXPECT_EQ(DestinationPlaceText(destination, ".\\" + name).size(), length);
    if (length <= kMaxPathLength) {
      EXPECT_EQ(place, destination + "\\" + name) << length;
      EXPECT_TRUE(LiesStrictlyBelow(place, destination)) << length;
    } else {
      EXPECT_EQ(place, "") << length;
    }
  }
}

}  // namespace
}  // namespace deploycore
