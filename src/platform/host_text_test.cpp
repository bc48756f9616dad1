#include "platform/host_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

const std::string kCafeUtf8 = "caf\xc3\xa9";  // café

struct DecodeCase {
  const char* what;
  std::string bytes;
  std::string onWindows;  ///< what the Windows build reads; POSIX reads the bytes
};

TEST(HostText, DeployFilesAreReadInTheEncodingTheyDeclare) {
  const std::vector<DecodeCase> cases = {
      {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>" + kCafeUtf8 + "</a>",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>" + kCafeUtf8 + "</a>"},
      {"UTF-8 undeclared", "<a>" + kCafeUtf8 + "</a>", "<a>" + kCafeUtf8 + "</a>"},
      {"windows-1252 declared", "<?xml version='1.0' encoding='Windows-1252'?><a>caf\xe9</a>",
       "<?xml version='1.0' encoding='Windows-1252'?><a>" + kCafeUtf8 + "</a>"},
      {"iso-8859-7 declared",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?><a>\xe1\xe2</a>",  // αβ
       "<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?><a>\xce\xb1\xce\xb2</a>"},
  };
  for (const DecodeCase& c : cases) {
#if defined(_WIN32)
    EXPECT_EQ(DecodedXmlText(c.bytes), c.onWindows) << c.what;
#else
    EXPECT_EQ(DecodedXmlText(c.bytes), c.bytes) << c.what;
#endif
  }
}

TEST(HostText, TextsCrossToTheHostAndBack) {
  // ASCII goes there and back unchanged.
  const std::string ascii = "C:\\proj\\a.txt";
  EXPECT_EQ(ToHostEncoding(ascii), ascii);
  EXPECT_EQ(FromHostEncoding(ascii), ascii);
  const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac.txt";  // 日本.txt
#if defined(_WIN32)
  // A name the code page lacks reaches the host as its best fit, in that code page.
  const std::string host = ToHostEncoding(japanese);
  EXPECT_NE(host, japanese);
  EXPECT_EQ(host.substr(host.size() - 4), ".txt");
  EXPECT_EQ(FromHostEncoding(host).find("\xe6\x97\xa5"), std::string::npos);
#else
  EXPECT_EQ(ToHostEncoding(japanese), japanese);
  EXPECT_EQ(FromHostEncoding(japanese), japanese);
#endif
}

}  // namespace
}  // namespace platform
