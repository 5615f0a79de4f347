// The platform's charset converters behind reading::Charsets.

#include <gtest/gtest.h>

#include <string>

#include "platform/system_charsets.h"

namespace tarvik::platform {
namespace {

using reading::Converted;

TEST(SystemCharsets, ConvertsGb18030AndGbkBothWays) {
  const struct {
    std::string gb;
    Converted to_utf8;
    std::string utf8;
  } cases[] = {
      {"", Converted::Done, ""},
      {"http://a.b/\xC4\xE3\xBA\xC3.txt", Converted::Done, "http://a.b/你好.txt"},
      // A lone 0x80 is the euro sign, as GBK reads it; each one grows to
      // three bytes, more than any other GBK character does.
      {std::string(1000, '\x80'), Converted::Done,
       [] {
         std::string euros;
         for (int i = 0; i < 1000; ++i)
           euros += "€";
         return euros;
       }()},
      // 0x80 as a trail byte is part of its character.
      {"\x81\x80\x80", Converted::Done, "亐€"},
      {"\xC4", Converted::Invalid, ""},
      {"a\xFF"
       "b",
       Converted::Invalid, ""},
  };
  SystemCharsets charsets;
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(charsets.Gb18030ToUtf8(c.gb, out), c.to_utf8) << c.gb;
    if (c.to_utf8 == Converted::Done) {
      EXPECT_EQ(out, c.utf8);
    }
  }
  const struct {
    std::string utf8;
    Converted to_gbk;
    std::string gbk;
  } back[] = {
      {"http://a.b/你好.txt", Converted::Done, "http://a.b/\xC4\xE3\xBA\xC3.txt"},
      {"€", Converted::Done, "\x80"},
      {"http://a.b/\xF0\x9F\x98\x80", Converted::Invalid, ""},
      {"\xC4\xE3", Converted::Invalid, ""},
  };
  for (const auto& c : back) {
    std::string out;
    EXPECT_EQ(charsets.Utf8ToGbk(c.utf8, out), c.to_gbk) << c.utf8;
    if (c.to_gbk == Converted::Done) {
      EXPECT_EQ(out, c.gbk);
    }
  }
}

#if !defined(_WIN32)
TEST(SystemCharsets, AConverterTheSystemLacksIsUnavailableNotInvalid) {
  SystemCharsets charsets("NO-SUCH-CHARSET", "NO-SUCH-CHARSET");
  std::string out;
  EXPECT_EQ(charsets.Gb18030ToUtf8("\xC4\xE3", out), Converted::Unavailable);
  EXPECT_EQ(charsets.Utf8ToGbk("你", out), Converted::Unavailable);
}
#endif

}  // namespace
}  // namespace tarvik::platform
