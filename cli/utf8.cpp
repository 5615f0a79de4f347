/*
 * Checks in one forward pass that bytes are well-formed UTF-8, stopping at the first bad or
 * cut-off sequence; empty input passes.
 */
#include "reading/charsets.h"

#include <cstdint>
#include <cstring>

namespace tarvik::reading {

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    // Addresses are mostly ASCII: eight bytes at a time while they are.
    uint64_t word;
    // The length test comes first, so the eight-byte copy stays inside the input.
    if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0)) {
      p += 8;
      continue;
    }
    if (*p < 0x80) {
      ++p;
      continue;
    }
    int length;
    // These bounds apply to the second byte only: E0 80 80 fails because 80 is below A0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (*p >= 0xC2 && *p <= 0xDF) {
      length = 2;
    } else if (*p >= 0xE0 && *p <= 0xEF) {
      length = 3;
      if (*p == 0xE0) low = 0xA0;   // overlong
      if (*p == 0xED) high = 0x9F;  // surrogates
    } else if (*p >= 0xF0 && *p <= 0xF4) {
      length = 4;
      if (*p == 0xF0) low = 0x90;   // overlong
      if (*p == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // Testing the length first keeps p[1] and the loop's reads before `end`.
    if (end - p < length || p[1] < low || p[1] > high) return false;
    for (int i = 2; i < length; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += length;
  }
  return true;
}

}  // namespace tarvik::reading
