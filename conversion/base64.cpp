#include "conversion/base64.h"

#include <cstring>

namespace tarvik {
namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Unaligned word access through memcpy, which compilers turn into single
// moves; the byte order is the host's, so words are swapped where needed.
inline bool LittleEndianHost() {
  const uint16_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

inline uint64_t ByteSwap64(uint64_t w) {
#if defined(__GNUC__)
  return __builtin_bswap64(w);
#endif
  w = (w & 0x00000000FFFFFFFFu) << 32 | (w & 0xFFFFFFFF00000000u) >> 32;
  w = (w & 0x0000FFFF0000FFFFu) << 16 | (w & 0xFFFF0000FFFF0000u) >> 16;
  return (w & 0x00FF00FF00FF00FFu) << 8 | (w & 0xFF00FF00FF00FF00u) >> 8;
}

inline uint64_t LoadLittleEndian64(const void* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return LittleEndianHost() ? word : ByteSwap64(word);
}

inline uint64_t LoadBigEndian64(const void* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return LittleEndianHost() ? ByteSwap64(word) : word;
}

inline void StoreBigEndian64(void* p, uint64_t word) {
  if (LittleEndianHost())
    word = ByteSwap64(word);
  std::memcpy(p, &word, sizeof word);
}

// The value of an alphabet character, or -1 for a stop character.
inline int ValueOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z')
    return c - 0x41;
  if (c >= 'a' && c <= 'z')
    return c - 0x47;
  if (c >= '0' && c <= '9')
    return c + 4;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

// Eight characters at a time, one per byte lane of a 64-bit word (SWAR). The
// lane arithmetic needs every byte below 0x80, so that adding up to 0x80 to a
// lane never carries into the next one; words with a higher byte are left to
// the group-by-group loop.
constexpr uint64_t kLaneOnes = 0x0101010101010101u;
constexpr uint64_t kLaneHigh = 0x8080808080808080u;

constexpr uint64_t Splat(unsigned char byte) {
  return kLaneOnes * byte;
}

// High bit of each lane set where lo <= lane <= hi, given lanes below 0x80.
// Other bits are left as they fall: callers mask what they use.
constexpr uint64_t InRange(uint64_t word, unsigned char lo, unsigned char hi) {
  return (word + Splat(0x80 - lo)) & ~(word + Splat(0x7F - hi));
}

// Maps eight alphabet characters to their values, lane by lane; only the low
// six bits of each lane are meaningful. Returns false, leaving `values`
// untouched, when any of them is a stop character.
inline bool DecodeLanes(uint64_t chars, uint64_t* values) {
  // Setting bit 5 folds upper case onto lower case; "+" and "/" differ only
  // in bit 2. A lane at or above 0x80 spoils the lane sums, but also fails
  // the test, whatever they are.
  const uint64_t letter = InRange(chars | Splat(0x20), 'a', 'z');
  const uint64_t digit = InRange(chars, '0', '9');
  const uint64_t sign = InRange(chars | Splat(0x04), '/', '/');
  if (((letter | digit | sign) & ~chars & kLaneHigh) != kLaneHigh)
    return false;
  // value = character + offset, modulo 64: "A"-"Z" 0x3F, "a"-"z" 0x39 (bit 5
  // set: 0x3F - 6), "0"-"9" 0x04, "+" 0x13, "/" 0x10 (bit 2 set: 0x13 - 3). No
  // lane sum reaches 0x100, so the lanes add as one word.
  const uint64_t is_letter = (letter >> 7) & kLaneOnes;
  const uint64_t is_digit = (digit >> 7) & kLaneOnes;
  const uint64_t is_sign = (sign >> 7) & kLaneOnes;
  const uint64_t offset = is_letter * 0x3F - (is_letter & chars >> 5) * 6 + is_digit * 0x04 +
                          is_sign * 0x13 - (is_sign & chars >> 2) * 3;
  *values = chars + offset;
  return true;
}

// The six bytes of two groups, from the eight values of their characters
// (first character in the lowest lane), as a big-endian word with two zero
// bytes at its end.
inline uint64_t PackTwoGroups(uint64_t values) {
  const uint64_t pairs =
      ((values & 0x003F003F003F003Fu) << 6) | ((values >> 8) & 0x003F003F003F003Fu);
  const uint64_t groups =
      ((pairs & 0x00000FFF00000FFFu) << 12) | ((pairs >> 16) & 0x00000FFF00000FFFu);
  return (groups & 0xFFFFFFu) << 40 | (groups >> 32) << 16;
}

}  // namespace

int32_t Base64Encode(char* out, const unsigned char* data, uint32_t length) {
  char* const start = out;
  // Six input bytes make eight characters; the word read takes eight bytes,
  // so this runs only while eight remain and never reads past the input.
  for (; length >= 8; length -= 6, data += 6, out += 8) {
    const uint64_t bits = LoadBigEndian64(data);
    const auto at = [bits](int shift) -> uint64_t {
      return static_cast<unsigned char>(kBase64Alphabet[(bits >> shift) & 0x3F]);
    };
    // Combined as a tree, not a chain, so that the lookups overlap.
    const uint64_t high = (at(58) << 24 | at(52) << 16) | (at(46) << 8 | at(40));
    const uint64_t low = (at(34) << 24 | at(28) << 16) | (at(22) << 8 | at(16));
    StoreBigEndian64(out, high << 32 | low);
  }
  for (; length >= 3; length -= 3, data += 3, out += 4) {
    const uint32_t bits = uint32_t{data[0]} << 16 | uint32_t{data[1]} << 8 | data[2];
    out[0] = kBase64Alphabet[bits >> 18];
    out[1] = kBase64Alphabet[(bits >> 12) & 0x3F];
    out[2] = kBase64Alphabet[(bits >> 6) & 0x3F];
    out[3] = kBase64Alphabet[bits & 0x3F];
  }
  if (length > 0) {
    const uint32_t bits = uint32_t{data[0]} << 16 | (length == 2 ? uint32_t{data[1]} << 8 : 0);
    out[0] = kBase64Alphabet[bits >> 18];
    out[1] = kBase64Alphabet[(bits >> 12) & 0x3F];
    out[2] = length == 2 ? kBase64Alphabet[(bits >> 6) & 0x3F] : '=';
    out[3] = '=';
    out += 4;
  }
  *out = '\0';
  return static_cast<int32_t>(out - start);
}

int32_t Base64Decode(unsigned char* out, const char* text, uint32_t bound) {
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  unsigned char* const start = out;
  uint32_t groups = bound / 4;
  // Two groups a step. The eight-byte store runs two bytes past them, which
  // the room of at least one more group holds.
  for (uint64_t values = 0; groups >= 3 && DecodeLanes(LoadLittleEndian64(in), &values);
       groups -= 2, in += 8, out += 6) {
    StoreBigEndian64(out, PackTwoGroups(values));
  }
  // The rest, and the two groups that hold a stop character, one group at a
  // time; a stop character ends decoding with the bytes its group completes.
  for (; groups > 0; --groups, in += 4) {
    int v[4];
    int count = 0;
    while (count < 4 && (v[count] = ValueOf(in[count])) >= 0)
      ++count;
    if (count >= 2)
      *out++ = static_cast<unsigned char>(v[0] << 2 | v[1] >> 4);
    if (count >= 3)
      *out++ = static_cast<unsigned char>(v[1] << 4 | v[2] >> 2);
    if (count < 4)
      break;
    *out++ = static_cast<unsigned char>(v[2] << 6 | v[3]);
  }
  *out = 0;
  return static_cast<int32_t>(out - start);
}

}  // namespace tarvik
