#include "conversion/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/base64_reference.h"

namespace tarvik {
namespace {

std::string Encode(const std::string& bytes) {
  // Exactly the stated room, so that any write past it is caught (ASan, and
  // the guard byte where the room is in a larger buffer).
  std::vector<char> out((bytes.size() + 2) / 3 * 4 + 1, '\x7F');
  const int32_t written =
      Base64Encode(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                   static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(written, static_cast<int32_t>(out.size() - 1));
  EXPECT_EQ(out[static_cast<size_t>(written)], '\0');
  return std::string(out.data(), static_cast<size_t>(written));
}

// Decodes `text` laid out in a buffer of exactly `bound` readable bytes
// (padded with `filler` past the text), so that a read at or past the bound
// is caught under ASan. Checks the zero byte and the room on the way.
std::string Decode(const std::string& text, uint32_t bound, char filler = '\0') {
  std::vector<char> in(std::max<size_t>(bound, 1), filler);
  std::memcpy(in.data(), text.data(), std::min<size_t>(text.size(), in.size()));
  const size_t room = 3 * (bound / 4) + 1;
  std::vector<unsigned char> out(room + 1, 0xEE);
  const int32_t decoded = Base64Decode(out.data(), in.data(), bound);
  EXPECT_GE(decoded, 0);
  EXPECT_LT(static_cast<size_t>(decoded), room);
  EXPECT_EQ(out[static_cast<size_t>(decoded)], 0);
  EXPECT_EQ(out[room], 0xEE) << "wrote past the stated room";
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(decoded));
}

uint32_t BoundFor(const std::string& text) {
  return static_cast<uint32_t>(text.size() + 1);
}

struct Vector {
  const char* bytes;
  const char* text;
};

// RFC 4648, section 10.
constexpr Vector kRfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64Encode, MatchesRfcVectors) {
  for (const Vector& v : kRfcVectors)
    EXPECT_EQ(Encode(v.bytes), v.text) << v.bytes;
}

TEST(Base64Decode, MatchesRfcVectorsWhateverFollowsTheZeroByte) {
  for (const Vector& v : kRfcVectors) {
    const std::string text = std::string(v.text) + '\0' + "QUJDRA==";
    for (uint32_t bound = BoundFor(v.text); bound <= text.size(); ++bound) {
      EXPECT_EQ(Decode(text, bound, 'Q'), v.bytes) << v.text << " bound " << bound;
    }
  }
}

TEST(Base64Encode, PadsTheLastGroup) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {std::string(1, '\0'), "AA=="},
      {"\xff\xff", "//8="},
      {"\xfb\xef\xbe", "++++"},
      {std::string("\0\x10\x83\x10", 4), "ABCDEA=="},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Encode(c.bytes), c.text);
}

TEST(Base64Decode, StopCharacterEndsTheDataAtEveryPosition) {
  // Long enough that a stop falls after whole blocks of four groups, within
  // one, and in the groups after the last whole block.
  const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  const std::string valid = testing::ReferenceBase64(full);
  const char stops[] = {'=', '\0', ' ',    '\n',   '&',    '-',    '_',
                        '.', ':',  '\x01', '\x7F', '\x80', '\xC0', '\xFF'};
  for (const char stop : stops) {
    for (size_t at = 0; at < valid.size(); ++at) {
      std::string text = valid;
      text[at] = stop;
      static constexpr size_t kTail[] = {0, 0, 1, 2};
      const size_t expected = at / 4 * 3 + kTail[at % 4];
      EXPECT_EQ(Decode(text, BoundFor(text)), full.substr(0, expected))
          << "stop 0x" << std::hex << (stop & 0xFF) << " at " << std::dec << at;
      // Whatever stands behind the stop character changes nothing, a zero byte
      // right behind it in the same group included.
      if (at + 1 < text.size()) {
        text[at + 1] = '\0';
        EXPECT_EQ(Decode(text, BoundFor(text)), full.substr(0, expected));
      }
    }
  }
}

TEST(Base64Decode, ClassifiesEveryByteValue) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int byte = 0; byte < 256; ++byte) {
    // The fourth character of a group decides whether two or three bytes come
    // out, and the last byte carries its value. Four groups put the byte
    // through the sixteen-character path too.
    for (const std::string lead : {"AAA", "AAAAAAAAAAAAAAA"}) {
      const std::string text = lead + static_cast<char>(byte);
      const std::string decoded = Decode(text, BoundFor(text));
      const size_t value = kAlphabet.find(static_cast<char>(byte));
      const size_t whole = (lead.size() + 1) / 4 * 3;
      if (value == std::string_view::npos) {
        EXPECT_EQ(decoded.size(), whole - 1) << byte;
      } else {
        ASSERT_EQ(decoded.size(), whole) << byte;
        EXPECT_EQ(static_cast<unsigned char>(decoded.back()), value) << byte;
      }
    }
  }
}

TEST(Base64Decode, DropsLeftoverBits) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"QQ==", "A"},  {"QR==", "A"}, {"QX==", "A"}, {"QUI=", "AB"},       {"QUJ=", "AB"},
      {"QUL=", "AB"}, {"QR", "A"},   {"QUL", "AB"}, {"QUJDQR==", "ABCA"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Decode(c.text, 8), c.bytes) << c.text;
}

TEST(Base64Decode, ExaminesOnlyWholeGroupsWithinTheBound) {
  const struct {
    std::string text;
    uint32_t bound;
    const char* bytes;
  } cases[] = {
      {"QUJDREVG", 0, ""},
      {"QUJDREVG", 1, ""},
      {"QUJDREVG", 2, ""},
      {"QUJDREVG", 3, ""},
      {"QUJDREVG", 4, "ABC"},
      {"QUJDREVG", 6, "ABC"},
      {"QUJDREVG", 7, "ABC"},
      {"QUJDREVG", 8, "ABCDEF"},
      {"QUJDREVGR0hJ", 8, "ABCDEF"},
      {"QUJDREVGR0hJ", 12, "ABCDEFGHI"},
      {std::string("\0QUJDREVG", 9), 1, ""},
      {std::string("\0QUJDREVG", 9), 9, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.text, c.bound, 'Q'), c.bytes) << c.text << " bound " << c.bound;
  }
}

TEST(Base64Codec, RoundTripsRandomBytesAgainstReference) {
  std::mt19937 random(20261220);
  for (size_t length = 0; length < 400; ++length) {
    for (int trial = 0; trial < 4; ++trial) {
      std::string bytes(length, '\0');
      for (char& b : bytes)
        b = static_cast<char>(random());
      const std::string text = Encode(bytes);
      ASSERT_EQ(text, testing::ReferenceBase64(bytes)) << "length " << length;
      ASSERT_EQ(Decode(text, BoundFor(text)), bytes) << "length " << length;
      if (length % 3 == 0) {
        // Whole groups without pad characters: a bound of the text's length
        // gives the same, whatever follows in memory.
        ASSERT_EQ(Decode(text, static_cast<uint32_t>(text.size()), 'Q'), bytes);
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
