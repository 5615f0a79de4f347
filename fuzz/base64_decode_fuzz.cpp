// The decoder on arbitrary text and bounds: it reads only within the bound,
// writes only within the stated room, and delivers exactly the groups before
// the first stop character.

#include <cstdint>
#include <cstring>
#include <vector>

#include "conversion/base64.h"
#include "fuzz/fuzz_check.h"

namespace {

bool InAlphabet(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto bound = static_cast<uint32_t>(size);
  const size_t room = 3 * (bound / 4) + 1;
  std::vector<uint8_t> out(room);
  const int32_t decoded =
      tarvik::Base64Decode(out.data(), reinterpret_cast<const char*>(data), bound);

  size_t stop = 0;
  while (stop < bound / 4 * 4 && InAlphabet(data[stop]))
    ++stop;
  static constexpr size_t kTail[] = {0, 0, 1, 2};
  FUZZ_CHECK(decoded >= 0);
  FUZZ_CHECK(static_cast<size_t>(decoded) == stop / 4 * 3 + kTail[stop % 4]);
  FUZZ_CHECK(out[static_cast<size_t>(decoded)] == 0);

  // The decoded bytes encode to the text before the stop character, up to
  // dropped leftover bits in its last character.
  std::vector<char> text((static_cast<size_t>(decoded) + 2) / 3 * 4 + 1);
  const int32_t written =
      tarvik::Base64Encode(text.data(), out.data(), static_cast<uint32_t>(decoded));
  const size_t whole = stop / 4 * 4 + (stop % 4 >= 2 ? stop % 4 - 1 : 0);
  FUZZ_CHECK(static_cast<size_t>(written) >= whole);
  FUZZ_CHECK(whole == 0 || std::memcmp(text.data(), data, whole) == 0);
  return 0;
}
