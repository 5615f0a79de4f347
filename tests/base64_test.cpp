#include "conversion/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/base64_paths.h"
#include "tests/base64_reference.h"
#include "tests/guarded_memory.h"

// CTest runs these tests once per codec path, naming it in TARVIK_CODEC_MAX:
// the set-up caps the codec's choice there, so that what goes through
// Base64Encode and Base64Decode runs on that path, and the scalar path, the
// reference, is called by name beside it.

namespace tarvik {
namespace {

using testing::kReferenceAlphabet;
using testing::ReferenceBase64;
using testing::ReferenceBase64Decode;

// A run that asks for a path this processor lacks would test a narrower one
// under the wider one's name: every test is skipped instead, saying so.
class PathUnderTest : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* const cap = std::getenv("TARVIK_CODEC_MAX");
    if (cap == nullptr) return;
    const std::optional<Base64Path> named = Base64PathNamed(cap);
    ASSERT_TRUE(named.has_value()) << "TARVIK_CODEC_MAX=" << cap << " names no path";
    if (*named > Base64BestPath()) {
      GTEST_SKIP() << "this processor has no " << cap << " path (its widest is "
                   << Base64PathName(Base64BestPath()) << ")";
    }
    Base64CapPath(*named);
    ASSERT_EQ(Base64ActivePath(), *named);
  }
};

::testing::Environment* const kPathUnderTest =
    ::testing::AddGlobalTestEnvironment(new PathUnderTest);

using EncodeFunction = int32_t (*)(char*, const unsigned char*, uint32_t);
using DecodeFunction = int32_t (*)(unsigned char*, const char*, uint32_t);

int32_t ScalarEncode(char* out, const unsigned char* data, uint32_t length) {
  return Base64EncodeOn(Base64Path::Scalar, out, data, length);
}

int32_t ScalarDecode(unsigned char* out, const char* text, uint32_t bound) {
  return Base64DecodeOn(Base64Path::Scalar, out, text, bound);
}

std::string Encode(const std::string& bytes, EncodeFunction encode = Base64Encode) {
  // Exactly the stated room, so that any write past it is caught (ASan, and
  // the guard byte where the room is in a larger buffer).
  std::vector<char> out((bytes.size() + 2) / 3 * 4 + 1, '\x7F');
  const int32_t written = encode(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(written, static_cast<int32_t>(out.size() - 1));
  EXPECT_EQ(out[static_cast<size_t>(written)], '\0');
  return std::string(out.data(), static_cast<size_t>(written));
}

// Decodes `text` laid out in a buffer of exactly `bound` readable bytes
// (padded with `filler` past the text), so that a read at or past the bound
// is caught under ASan. Checks the zero byte and the room on the way.
std::string Decode(const std::string& text, uint32_t bound, char filler = '\0',
                   DecodeFunction decode = Base64Decode) {
  std::vector<char> in(std::max<size_t>(bound, 1), filler);
  std::memcpy(in.data(), text.data(), std::min<size_t>(text.size(), in.size()));
  const size_t room = 3 * (bound / 4) + 1;
  std::vector<unsigned char> out(room + 1, 0xEE);
  const int32_t decoded = decode(out.data(), in.data(), bound);
  EXPECT_GE(decoded, 0);
  EXPECT_LT(static_cast<size_t>(decoded), room);
  EXPECT_EQ(out[static_cast<size_t>(decoded)], 0);
  EXPECT_EQ(out[room], 0xEE) << "wrote past the stated room";
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(decoded));
}

uint32_t BoundFor(const std::string& text) {
  return static_cast<uint32_t>(text.size() + 1);
}

std::string RandomBytes(std::mt19937& random, size_t length) {
  std::string bytes(length, '\0');
  for (char& b : bytes)
    b = static_cast<char>(random());
  return bytes;
}

// Lengths that put the end of the data everywhere in and around the blocks of
// every path: 12, 24 and 48 bytes encoded at a time, 16, 32 and 64 characters
// decoded (and the extra bytes some loops read or write).
std::vector<size_t> LengthsAroundBlocks() {
  std::vector<size_t> lengths;
  for (size_t length = 0; length <= 300; ++length)
    lengths.push_back(length);
  for (const size_t block : {48u, 64u}) {
    for (size_t times = 5; times <= 16; ++times) {
      for (size_t around = block * times - 5; around <= block * times + 5; ++around)
        lengths.push_back(around);
    }
  }
  for (const size_t large : {4095u, 4096u, 4097u, 5000u})
    lengths.push_back(large);
  return lengths;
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

TEST(Base64CapPath, NarrowsTheChoiceButNeverPastWhatTheProcessorRuns) {
  const Base64Path under_test = Base64ActivePath();
  for (const Base64Path path : kAllBase64Paths) {
    EXPECT_EQ(Base64PathNamed(Base64PathName(path)), path);
    Base64CapPath(path);
    EXPECT_EQ(Base64ActivePath(), std::min(path, Base64BestPath())) << Base64PathName(path);
  }
  EXPECT_EQ(Base64PathNamed("avx"), std::nullopt);
  EXPECT_EQ(Base64PathNamed(""), std::nullopt);
  Base64CapPath(under_test);
}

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
  // Long enough that a stop falls in every lane of the widest blocks and in
  // the groups after the last of them. The stop characters include both
  // neighbours of every range of the alphabet.
  std::mt19937 random(20261221);
  const std::string valid = ReferenceBase64(RandomBytes(random, 225));
  const char stops[] = {'=',    '\0',   ' ',    '\n',   '&',    '-',    '_',   '.',    ':',
                        '\x01', '*',    ',',    '@',    '[',    '`',    '{',   '\x7F', '\x80',
                        '\xAB', '\xAF', '\xC0', '\xC1', '\xE1', '\xFA', '\xFF'};
  for (const char stop : stops) {
    for (size_t at = 0; at < valid.size(); ++at) {
      std::string text = valid;
      text[at] = stop;
      const std::string expected = ReferenceBase64Decode(valid.substr(0, at));
      EXPECT_EQ(Decode(text, BoundFor(text)), expected)
          << "stop 0x" << std::hex << (stop & 0xFF) << " at " << std::dec << at;
      // Whatever stands behind the stop character changes nothing, a zero byte
      // right behind it in the same group included.
      if (at + 1 < text.size()) {
        text[at + 1] = '\0';
        EXPECT_EQ(Decode(text, BoundFor(text)), expected);
      }
    }
  }
}

TEST(Base64Decode, StopsAtEveryPositionOfTextsOfEveryLength) {
  // The blocks that a vector loop takes depend on how many characters
  // follow: the stop goes everywhere in texts of each length, with the bound
  // at the text's end, so that no terminator follows.
  std::mt19937 random(20261222);
  const std::string valid = ReferenceBase64(RandomBytes(random, 225));
  for (const char stop : {'=', '\0', '\x80'}) {
    for (size_t length = 0; length <= valid.size(); ++length) {
      const std::string whole = valid.substr(0, length);
      for (size_t at = 0; at <= length; ++at) {
        std::string text = whole;
        if (at < length) text[at] = stop;
        const std::string expected = ReferenceBase64Decode(text.substr(0, length / 4 * 4));
        ASSERT_EQ(Decode(text, static_cast<uint32_t>(length)), expected)
            << "length " << length << " stop 0x" << std::hex << (stop & 0xFF) << " at " << std::dec
            << at;
      }
    }
  }
}

TEST(Base64Decode, ClassifiesEveryByteValueInEveryLane) {
  // Two blocks of the widest path and then some, so that every position of
  // every path's blocks is taken by its vector loop; the byte's value (or its
  // being a stop character) decides the result.
  std::mt19937 random(20261223);
  const std::string valid = ReferenceBase64(RandomBytes(random, 108));
  for (int byte = 0; byte < 256; ++byte) {
    for (size_t at = 0; at < valid.size(); ++at) {
      std::string text = valid;
      text[at] = static_cast<char>(byte);
      const uint32_t bound = static_cast<uint32_t>(text.size());
      const std::string decoded = Decode(text, bound);
      ASSERT_EQ(decoded, ReferenceBase64Decode(text)) << "byte " << byte << " at " << at;
      ASSERT_EQ(decoded, Decode(text, bound, '\0', ScalarDecode))
          << "byte " << byte << " at " << at;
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

TEST(Base64Codec, RoundTripsRandomBytesAsTheReferenceAndTheScalarPathDo) {
  std::mt19937 random(20261220);
  std::vector<size_t> lengths = LengthsAroundBlocks();
  lengths.push_back(1 << 20);
  for (const size_t length : lengths) {
    const std::string bytes = RandomBytes(random, length);
    const std::string text = Encode(bytes);
    ASSERT_EQ(text, ReferenceBase64(bytes)) << "length " << length;
    ASSERT_EQ(text, Encode(bytes, ScalarEncode)) << "length " << length;
    ASSERT_EQ(Decode(text, BoundFor(text)), bytes) << "length " << length;
    if (length % 3 == 0) {
      // Whole groups without pad characters: a bound of the text's length
      // gives the same, whatever follows in memory.
      ASSERT_EQ(Decode(text, static_cast<uint32_t>(text.size()), 'Q'), bytes);
    }
  }
}

TEST(Base64Decode, MatchesTheScalarPathOnRandomTexts) {
  // Mostly alphabet characters, now and then any byte: stops fall anywhere,
  // often after several whole blocks.
  std::mt19937 random(20261224);
  for (const size_t length : LengthsAroundBlocks()) {
    for (const unsigned one_in : {8u, 64u, 1024u}) {
      std::string text(length, '\0');
      for (char& c : text) {
        c = random() % one_in == 0 ? static_cast<char>(random())
                                   : kReferenceAlphabet[random() % kReferenceAlphabet.size()];
      }
      const auto bound = static_cast<uint32_t>(length);
      const std::string decoded = Decode(text, bound);
      ASSERT_EQ(decoded, ReferenceBase64Decode(text.substr(0, length / 4 * 4))) << length;
      ASSERT_EQ(decoded, Decode(text, bound, '\0', ScalarDecode)) << length;
    }
  }
}

// Lengths around the places where Base64EncodeAny and Base64DecodeAny cut
// their input into pieces for the 32-bit codec.
std::vector<size_t> LengthsAroundPieces(size_t piece) {
  std::vector<size_t> lengths;
  for (const size_t pieces : {1u, 2u}) {
    for (size_t length = pieces * piece - 5; length <= pieces * piece + 5; ++length)
      lengths.push_back(length);
  }
  return lengths;
}

TEST(Base64EncodeAny, JoinsThePiecesIntoTheTextOfTheWhole) {
  std::mt19937 random(20261227);
  const std::string bytes = RandomBytes(random, 2 * kBase64EncodePiece + 5);
  for (const size_t length : LengthsAroundPieces(kBase64EncodePiece)) {
    const std::string_view input(bytes.data(), length);
    std::vector<char> out((length + 2) / 3 * 4 + 1, '\x7F');
    const size_t written =
        Base64EncodeAny(out.data(), reinterpret_cast<const unsigned char*>(input.data()), length);
    ASSERT_EQ(written, out.size() - 1) << "length " << length;
    ASSERT_EQ(out[written], '\0');
    ASSERT_EQ(std::string_view(out.data(), written), ReferenceBase64(input)) << "length " << length;
  }
}

TEST(Base64DecodeAny, DecodesAsOneCallOfTheCodecWouldAcrossThePieces) {
  // Bounds of every remainder around the pieces' ends, and a stop character
  // just before, on and just after a piece's end: whether the next piece is
  // decoded depends on it. Within 32 bits one call of Base64Decode is the
  // reference.
  std::mt19937 random(20261228);
  const std::string valid = ReferenceBase64(RandomBytes(random, kBase64DecodePiece / 4 * 6 + 9));
  const size_t piece = kBase64DecodePiece;
  for (const size_t bound : LengthsAroundPieces(piece)) {
    std::string text = valid.substr(0, bound);
    for (const size_t stop : {size_t{0}, piece - 1, piece, piece + 1, piece + 2, 2 * piece - 1}) {
      const bool stops = stop > 0 && stop < bound;
      if (stops) text[stop] = '=';
      std::vector<unsigned char> any(3 * (bound / 4) + 1, 0xEE);
      std::vector<unsigned char> once(any.size(), 0xEE);
      const size_t decoded = Base64DecodeAny(any.data(), text.data(), bound);
      const auto expected =
          static_cast<size_t>(Base64Decode(once.data(), text.data(), static_cast<uint32_t>(bound)));
      ASSERT_EQ(decoded, expected) << "bound " << bound << " stop " << stop;
      ASSERT_EQ(std::memcmp(any.data(), once.data(), decoded + 1), 0)
          << "bound " << bound << " stop " << stop;
      if (stops) text[stop] = valid[stop];
    }
  }
}

TEST(Base64Codec, StaysInsideBuffersThatEndAtAGuardPage) {
#if TARVIK_GUARD_PAGES
  constexpr size_t kCapacity = 8192;
  testing::GuardedMemory input(kCapacity);
  testing::GuardedMemory output(kCapacity);
  std::mt19937 random(20261225);
  for (const size_t length : LengthsAroundBlocks()) {
    if (length * 4 / 3 + 4 > kCapacity) continue;
    // The input's last byte and the room's last byte before a guard page.
    const std::string bytes = RandomBytes(random, length);
    unsigned char* data = input.Last(length);
    std::memcpy(data, bytes.data(), length);
    const size_t room = (length + 2) / 3 * 4 + 1;
    const auto written = static_cast<size_t>(Base64Encode(
        reinterpret_cast<char*>(output.Last(room)), data, static_cast<uint32_t>(length)));
    const std::string text(reinterpret_cast<char*>(output.Last(room)), written);
    ASSERT_EQ(text, ReferenceBase64(bytes)) << "length " << length;

    // Whole groups readable up to the guard page, and a bound that reaches
    // past them by up to three bytes: those are never read.
    const size_t whole = text.size() / 4 * 4;
    char* in = reinterpret_cast<char*>(input.Last(whole));
    std::memcpy(in, text.data(), whole);
    for (size_t over = 0; over < 4; ++over) {
      const size_t decoded_room = whole / 4 * 3 + 1;
      unsigned char* out = output.Last(decoded_room);
      const auto decoded =
          static_cast<size_t>(Base64Decode(out, in, static_cast<uint32_t>(whole + over)));
      ASSERT_EQ(std::string(reinterpret_cast<char*>(out), decoded),
                ReferenceBase64Decode(text.substr(0, whole)))
          << "length " << length;
    }
  }
#else
  GTEST_SKIP() << "no guard pages on this system";
#endif
}

TEST(Base64Decode, StaysInsideBuffersThatEndAtAGuardPageWhereverItStops) {
#if TARVIK_GUARD_PAGES
  // Link-sized texts, whose last block is decoded where the text and the
  // room end: a stop character at every position, the text's last group
  // and the room's last byte right before a guard page.
  testing::GuardedMemory input(4096);
  testing::GuardedMemory output(4096);
  std::mt19937 random(20261226);
  const std::string valid = ReferenceBase64(RandomBytes(random, 225));
  for (size_t groups = 1; groups <= valid.size() / 4; ++groups) {
    const size_t size = 4 * groups;
    for (size_t at = 0; at <= size; ++at) {
      std::string text = valid.substr(0, size);
      if (at < size) text[at] = at % 2 == 0 ? '=' : '\x80';
      char* in = reinterpret_cast<char*>(input.Last(size));
      std::memcpy(in, text.data(), size);
      const size_t room = 3 * groups + 1;
      unsigned char* out = output.Last(room);
      const auto decoded = static_cast<size_t>(Base64Decode(out, in, static_cast<uint32_t>(size)));
      ASSERT_EQ(std::string(reinterpret_cast<char*>(out), decoded), ReferenceBase64Decode(text))
          << "groups " << groups << " stop at " << at;
      ASSERT_EQ(out[decoded], 0);
    }
  }
#else
  GTEST_SKIP() << "no guard pages on this system";
#endif
}

}  // namespace
}  // namespace tarvik
