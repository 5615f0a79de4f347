// The platform's charset converters behind reading::Charsets.

#include <gtest/gtest.h>

#include <string>

#include "platform/system_charsets.h"

namespace tarvik::platform {
namespace {

using reading::Charset;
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
    EXPECT_EQ(charsets.ToUtf8(Charset::Gbk, c.gb, out), c.to_utf8) << c.gb;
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
    EXPECT_EQ(charsets.FromUtf8(Charset::Gbk, c.utf8, out), c.to_gbk) << c.utf8;
    if (c.to_gbk == Converted::Done) {
      EXPECT_EQ(out, c.gbk);
    }
  }
}

TEST(SystemCharsets, ConvertsEachLegacyCharsetBothWays) {
  const struct {
    Charset charset;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {Charset::Big5, "\xB9\x71\xBC\x76.mp4", "電影.mp4"},
      {Charset::ShiftJis, "\x90\xE7\x82\xC6\x90\xE7\x90\x71", "千と千尋"},
      // The byte that ASCII has for "\\" stays one: code page 932, not
      // JIS X 0201's yen sign.
      {Charset::ShiftJis, "a\\b", "a\\b"},
      {Charset::EucJp, "\xC0\xE9\xA4\xC8\xC0\xE9\xBF\xD2", "千と千尋"},
      {Charset::EucKr, "\xB1\xE2\xBB\xFD\xC3\xE6", "기생충"},
  };
  SystemCharsets charsets;
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(charsets.ToUtf8(c.charset, c.bytes, out), Converted::Done) << c.utf8;
    EXPECT_EQ(out, c.utf8);
    EXPECT_EQ(charsets.FromUtf8(c.charset, c.utf8, out), Converted::Done) << c.utf8;
    EXPECT_EQ(out, c.bytes);
  }
  std::string out;
  EXPECT_EQ(charsets.ToUtf8(Charset::Big5, "\xB9", out), Converted::Invalid);
  EXPECT_EQ(charsets.FromUtf8(Charset::EucKr, "电", out), Converted::Invalid);
}

// Where GB18030 is read through code page 936 (Wine 8 lacks 54936), codes
// that 936 reads as Private Use are not passed off as those characters.
TEST(SystemCharsets, Gb18030CodesThatGbkReadsOtherwiseAreNeverMisread) {
  const struct {
    std::string gb;
    std::string utf8;
  } cases[] = {
      {"\xFE\x9F", "䶮"},
      {"\xA2\xE3", "€"},
  };
  SystemCharsets charsets;
  for (const auto& c : cases) {
    std::string out;
    const Converted converted = charsets.ToUtf8(Charset::Gbk, c.gb, out);
    EXPECT_TRUE(converted == Converted::Unavailable || converted == Converted::Done) << c.utf8;
    if (converted == Converted::Done) {
      EXPECT_EQ(out, c.utf8);
    }
  }
}

#if !defined(_WIN32)
TEST(SystemCharsets, AConverterTheSystemLacksIsUnavailableNotInvalid) {
  SystemCharsets charsets("NO-SUCH-CHARSET", "NO-SUCH-CHARSET");
  std::string out;
  EXPECT_EQ(charsets.ToUtf8(Charset::Gbk, "\xC4\xE3", out), Converted::Unavailable);
  EXPECT_EQ(charsets.FromUtf8(Charset::Gbk, "你", out), Converted::Unavailable);
}
#endif

}  // namespace
}  // namespace tarvik::platform
