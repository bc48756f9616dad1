/*
 * Checks the letter form of an attribute set in both directions: letters are parsed into flags,
 * then read back as text and through the queries. Tables of cases drive the first two tests; the
 * last builds sets from flags instead and compares one of them with a parsed set, so both ways of
 * making a set must agree.
 */
#include "platform/file_attributes.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(FileAttributes, TellWhatAnEntryIsAndShowItsLetters) {
  // The forms the backends give, and what the core asks of each.
  const struct {
    // Written in the fixed order DRHSALN, because the text read back is compared with it
    // unchanged.
    std::string letters;
    bool exists;
    bool folder;       ///< the letters begin with "D"
    bool plainFolder;  ///< the letters are exactly "D"
    bool link;
  } cases[] = {
      {"", false, false, false, false},  {"D", true, true, true, false},
      {"DR", true, true, false, false},  {"DH", true, true, false, false},
      {"DL", true, true, false, true},   {"DRHSL", true, true, false, true},
      {"A", true, false, false, false},  {"RA", true, false, false, false},
      {"AL", true, false, false, true},  {"N", true, false, false, false},
      {"HS", true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    const FileAttributes attributes = FileAttributes::FromLetters(c.letters);
    EXPECT_EQ(attributes.letters(), c.letters);
    EXPECT_EQ(attributes.exists(), c.exists);
    EXPECT_EQ(attributes.isFolder(), c.folder);
    EXPECT_EQ(attributes.isPlainFolder(), c.plainFolder);
    EXPECT_EQ(attributes.isLink(), c.link);
  }
}

TEST(FileAttributes, ShowTheirLettersInOneOrderWhateverTheyWereMadeFrom) {
  const struct {
    std::string given;
    // NLASHRD is the fixed order reversed, so sorting must undo it completely. DD sets one bit
    // twice and therefore shows one letter.
    std::string shown;
  } cases[] = {
      {"LD", "DL"}, {"ASRH", "RHSA"}, {"NLASHRD", "DRHSALN"},
      {"DD", "D"},  {"dXy", ""},  // no attribute has these letters
      {"D?", "D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileAttributes::FromLetters(c.given).letters(), c.shown) << c.given;
  }
}

TEST(FileAttributes, AreMadeFromTheirFlags) {
  EXPECT_EQ(FileAttributes(FileAttributes::Folder).letters(), "D");
  EXPECT_EQ((FileAttributes(FileAttributes::Link) | FileAttributes::Folder).letters(), "DL");
  // The flag converts to a set of one. Adding ReadOnly then gives RA, not AR, since ReadOnly is
  // the lower bit.
  FileAttributes attributes = FileAttributes::Archive;
  attributes |= FileAttributes::ReadOnly;
  EXPECT_EQ(attributes, FileAttributes::FromLetters("RA"));
  EXPECT_NE(attributes, FileAttributes::FromLetters("A"));
  EXPECT_TRUE(attributes.has(FileAttributes::ReadOnly));
  EXPECT_FALSE(attributes.has(FileAttributes::Hidden));
  EXPECT_FALSE(FileAttributes().exists());
}

}  // namespace
}  // namespace platform
