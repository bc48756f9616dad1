#include "platform/name_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wildcard_match.h"

namespace platform {
namespace {

struct Pair {
  std::string a;
  std::string b;
};

// Names that differ only in letter case beyond A to Z: one name on Windows,
// whose file system folds every letter; two on POSIX, where only A to Z fold.
const std::vector<Pair> kOtherLetters = {
    {"\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac.txt",  // Ελληνικά.txt
     "\xce\x95\xce\x9b\xce\x9b\xce\x97\xce\x9d\xce\x99\xce\x9a\xce\x86.TXT"},  // ΕΛΛΗΝΙΚΆ.TXT
    {"\xc3\xa4pfel.txt", "\xc3\x84PFEL.txt"},                                  // äpfel, ÄPFEL
    {"\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
     "\xd0\x9f\xd1\x80\xd0\x98\xd0\xb2\xd0\xb5\xd1\x82"},  // привет, ПрИвет
};

TEST(NameCase, LettersBeyondAsciiFoldAsTheFileSystemFoldsThem) {
  for (const Pair& pair : kOtherLetters) {
    EXPECT_EQ(FoldNameCase(pair.a) == FoldNameCase(pair.b), kFoldsBeyondAscii) << pair.a;
    EXPECT_EQ(ListingMask(pair.b, true).matches(pair.a), kFoldsBeyondAscii) << pair.a;
    const std::string pattern = pair.b.substr(0, pair.b.size() - 2) + "*";
    EXPECT_EQ(MatchesWildcard(pair.a, pattern), kFoldsBeyondAscii) << pair.a;
    EXPECT_TRUE(MatchesWildcard(pair.a, pair.a)) << pair.a;
  }
  // A to Z fold everywhere; names without case stay as they are.
  EXPECT_EQ(FoldNameCase("Web.CONFIG"), "web.config");
  const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.TXT";  // 日本語.TXT
  EXPECT_EQ(FoldNameCase(japanese), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt");
  EXPECT_TRUE(MatchesWildcard(japanese, "*.txt"));
  EXPECT_NE(FoldNameCase("\xc3\xa4"), FoldNameCase("a"));
}

}  // namespace
}  // namespace platform
