#include "conversion/link_schemes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/base64_reference.h"
#include "tests/worked_examples.h"

namespace tarvik {
namespace {

using F = ConverterField;
using testing::Worked;

constexpr F kLinkFields[] = {F::Thunder, F::FlashGet, F::Qqdl, F::RayFile};

struct LinkCase {
  F field;
  std::string plain;
  std::string link;
};

// More links that the builder makes and the parser takes back to the same
// address, beside the shared worked example.
const LinkCase kMoreExamples[] = {
    {F::Thunder, "http://a.b/cde", "thunder://QUFodHRwOi8vYS5iL2NkZVpa"},
    {F::FlashGet, "http://a.b/cd", "flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY2RbRkxBU0hHRVRd"},
    {F::Thunder, "", "thunder://QUFaWg=="},
    {F::FlashGet, "", "flashget://W0ZMQVNIR0VUXVtGTEFTSEdFVF0="},
    {F::Qqdl, "", "qqdl://"},
    {F::RayFile, "http://", "fs2you://"},
    {F::Qqdl, "http://\xC4\xE3\xBA\xC3.txt", "qqdl://aHR0cDovL8TjusMudHh0"},
};

TEST(LinkSchemes, BuildsAndParsesTheWorkedExamples) {
  const std::string plain = Worked(F::Plain);
  for (const testing::FieldText& form : testing::kWorkedExample) {
    EXPECT_EQ(BuildLink(form.field, plain), form.text);
    EXPECT_EQ(ParseLink(form.field, form.text), plain) << form.text;
  }
  for (const LinkCase& c : kMoreExamples) {
    EXPECT_EQ(BuildLink(c.field, c.plain), c.link);
    EXPECT_EQ(ParseLink(c.field, c.link), c.plain) << c.link;
  }
}

TEST(LinkBuilder, BuildsFromItsOwnEarlierLink) {
  // The address passed in lies in the storage that the new link is built in.
  for (const F first : kLinkFields) {
    for (const F second : kLinkFields) {
      LinkBuilder builder;
      const std::string& earlier = builder.Build(first, "http://a.b/c");
      const std::string expected = BuildLink(second, earlier);
      EXPECT_EQ(builder.Build(second, earlier), expected);
      EXPECT_EQ(
          builder.Build(second, std::string_view(builder.Build(first, "http://a.b/c")).substr(3)),
          BuildLink(second, BuildLink(first, "http://a.b/c").substr(3)));
    }
  }
}

TEST(BuildLink, LeavesOutTheFirstSevenBytesForRayFile) {
  const LinkCase cases[] = {
      {F::RayFile, "ftp://q/r", "fs2you://L3I="},
      {F::RayFile, "HTTPS://x", "fs2you://L3g="},
      // Shorter than seven bytes: nothing is left for the payload.
      {F::RayFile, "", "fs2you://"},
      {F::RayFile, "http:/", "fs2you://"},
  };
  for (const LinkCase& c : cases)
    EXPECT_EQ(BuildLink(c.field, c.plain), c.link) << c.plain;
}

// Parsing counts bytes and is lenient: every text gives an address.
TEST(ParseLink, TakesAnyTextApartByCount) {
  const LinkCase cases[] = {
      // Only the prefix's length counts, not its text.
      {F::Thunder, "http://a.b/c", "THUNDER://QUFodHRwOi8vYS5iL2NaWg=="},
      {F::Thunder, "http://a.b/c", "XXXXXXXXXXQUFodHRwOi8vYS5iL2NaWg=="},
      {F::Qqdl, "http://a.b/c", "QQDL://aHR0cDovL2EuYi9j"},
      // Markers come off by count, whatever they are.
      {F::Thunder, "http://a.b/c", "thunder://QUFodHRwOi8vYS5iL2NkZQ=="},
      // FlashGet ends at its first "&"; the others decode up to it.
      {F::FlashGet, "http://a.b/c", Worked(F::FlashGet) + "&123"},
      {F::FlashGet, "http://a.b/c", "flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0&x=1"},
      {F::Qqdl, "http://a.b/c", Worked(F::Qqdl) + "&x"},
      // A stop character ends the data: a trailing blank, a line break.
      {F::Thunder, "http://a.b/c", Worked(F::Thunder) + " "},
      {F::Qqdl, "http://a.b/c", Worked(F::Qqdl) + "\r\n"},
      {F::RayFile, "http://a.b/c", "fs2you://YS5iL2M"},
      // Pad characters left off.
      {F::Thunder, "http://a.b/c", "thunder://QUFodHRwOi8vYS5iL2NaWg"},
      // A text that breaks off early gives what was decoded so far.
      {F::Qqdl, "http://a.", "qqdl://aHR0cDovL2Eu!i9j"},
      {F::Qqdl, "http://", "qqdl://aHR0cDovL2!u"},
  };
  for (const LinkCase& c : cases)
    EXPECT_EQ(ParseLink(c.field, c.link), c.plain) << c.link;
}

TEST(ParseLink, ShortTextsGiveAnEmptyAddress) {
  const LinkCase cases[] = {
      // Shorter than the prefix: the Base64 text is empty.
      {F::Thunder, "", ""},
      {F::Thunder, "", "thunder:/"},
      {F::FlashGet, "", "flashget:/"},
      {F::FlashGet, "", "flashget://&W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0="},
      {F::FlashGet, "", "flash&get://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0="},
      {F::Qqdl, "", "qq"},
      {F::RayFile, "http://", ""},
      {F::RayFile, "http://", "fs2"},
      // Decoded text shorter than both markers together.
      {F::Thunder, "", "thunder://QUE="},                // "AA"
      {F::Thunder, "", "thunder://QUFa"},                // "AAZ"
      {F::FlashGet, "", "flashget://W0ZMQVNIR0VUXQ=="},  // "[FLASHGET]"
      {F::Thunder, "", "thunder://=QUFodHRwOi8vYS5iL2NaWg=="},
  };
  for (const LinkCase& c : cases)
    EXPECT_EQ(ParseLink(c.field, c.link), c.plain) << c.link;
}

TEST(ParseLink, AddressEndsAtAZeroByteAfterTheMarkersComeOff) {
  using testing::ReferenceBase64;
  const LinkCase cases[] = {
      {F::Thunder, "ab", "thunder://" + ReferenceBase64(std::string("AAab\0cdZZ", 9))},
      // The back marker is counted from the end of all decoded bytes.
      {F::Thunder, "a", "thunder://" + ReferenceBase64(std::string("AAa\0ZZ", 6))},
      // Zero bytes in the markers' places are marker bytes like any other.
      {F::Thunder, "ab", "thunder://" + ReferenceBase64(std::string("\0\0abZZ", 6))},
      {F::FlashGet, "x",
       "flashget://" + ReferenceBase64(std::string("[FLASHGET]x\0y[FLASHGET]", 23))},
      {F::Qqdl, "http://", "qqdl://" + ReferenceBase64(std::string("http://\0/", 9))},
      {F::RayFile, "http://a", "fs2you://" + ReferenceBase64(std::string("a\0b", 3))},
  };
  for (const LinkCase& c : cases)
    EXPECT_EQ(ParseLink(c.field, c.link), c.plain) << c.link;
}

TEST(LinkSchemes, PlainFieldIsTheAddressItself) {
  EXPECT_EQ(BuildLink(F::Plain, "thunder://x"), "thunder://x");
  EXPECT_EQ(ParseLink(F::Plain, " http://a.b/c "), " http://a.b/c ");
}

std::string RandomAddress(std::mt19937& random, size_t length) {
  // Every byte value but zero, which a zero-terminated field text cannot hold.
  std::uniform_int_distribution<int> byte(1, 255);
  std::string address(length, '\0');
  for (char& c : address)
    c = static_cast<char>(byte(random));
  return address;
}

// The RayFile link keeps everything but the first seven bytes, which come
// back as "http://".
std::string ExpectedRoundTrip(F field, const std::string& plain) {
  if (field != F::RayFile) return plain;
  return "http://" + plain.substr(std::min<size_t>(7, plain.size()));
}

TEST(LinkSchemes, RoundTripsRandomAddressesAgainstReference) {
  std::mt19937 random(1220);
  for (size_t length = 0; length < 800; length += 1 + length / 16) {
    for (int trial = 0; trial < 8; ++trial) {
      std::string plain = RandomAddress(random, length);
      if (trial % 2 == 0 && length >= 7) plain.replace(0, 7, "http://");
      for (const F field : kLinkFields) {
        const LinkScheme& scheme = SchemeOf(field);
        const std::string link = BuildLink(field, plain);
        const std::string kept = plain.substr(std::min(scheme.dropped_bytes, plain.size()));
        ASSERT_EQ(link, std::string(scheme.prefix) +
                            testing::ReferenceBase64(std::string(scheme.front_marker) + kept +
                                                     std::string(scheme.back_marker)));
        ASSERT_EQ(ParseLink(field, link), ExpectedRoundTrip(field, plain)) << link;
      }
    }
  }
}

TEST(LinkSchemes, LongAddressesConvertWhole) {
  std::mt19937 random(5);
  // Past the codec's pieces too, and past any fixed buffer.
  for (const size_t length : {739u, 740u, 100'000u, (3u << 20) + 5}) {
    const std::string plain = "http://" + RandomAddress(random, length - 7);
    for (const F field : kLinkFields) {
      const LinkScheme& scheme = SchemeOf(field);
      const size_t payload =
          scheme.front_marker.size() + length - scheme.dropped_bytes + scheme.back_marker.size();
      const std::string link = BuildLink(field, plain);
      EXPECT_EQ(link.size(), scheme.prefix.size() + (payload + 2) / 3 * 4);
      EXPECT_EQ(ParseLink(field, link), plain);
    }
  }
  EXPECT_EQ(BuildLink(F::FlashGet, std::string(739, 'x')).size(), 1023u);
}

}  // namespace
}  // namespace tarvik
