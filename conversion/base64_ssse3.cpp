// The SSSE3 block loops: twelve bytes to sixteen characters and back.

#include "conversion/base64_blocks.h"

#if TARVIK_BASE64_X86

#include <immintrin.h>

#define TARVIK_SSSE3 __attribute__((target("ssse3")))

namespace tarvik::base64_blocks {
namespace {

// The sixteen 6-bit values of twelve bytes laid out by kSpread: each group of
// three bytes a, b, c sits in one 32-bit lane as b, a, c, b, so that two
// 16-bit multiplications move each value to a byte of its own.
TARVIK_SSSE3 inline __m128i SixBitValues(__m128i spread) {
  const __m128i first_second = _mm_mulhi_epu16(_mm_and_si128(spread, _mm_set1_epi32(0x0FC0FC00)),
                                               _mm_set1_epi32(0x04000040));
  const __m128i third_fourth = _mm_mullo_epi16(_mm_and_si128(spread, _mm_set1_epi32(0x003F03F0)),
                                               _mm_set1_epi32(0x01000010));
  return _mm_or_si128(first_second, third_fourth);
}

// The characters of sixteen 6-bit values: each value plus the offset of its
// range of the alphabet, picked by the range's number: 0 for 26-51, 1-12 for
// 52-63 (one each for "+" and "/"), 13 for 0-25.
TARVIK_SSSE3 inline __m128i CharactersOf(__m128i values) {
  const __m128i range =
      _mm_or_si128(_mm_subs_epu8(values, _mm_set1_epi8(51)),
                   _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), values), _mm_set1_epi8(13)));
  const __m128i offsets =
      _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                    '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  return _mm_add_epi8(values, _mm_shuffle_epi8(offsets, range));
}

// Keeps a constant in a register across a loop. GCC would otherwise build a
// byte-broadcast constant again, from an integer register, at every use,
// which costs the decoder's loop more than its own work.
TARVIK_SSSE3 inline __m128i Kept(__m128i v) {
  __asm__("" : "+x"(v));
  return v;
}

// The ranges of the alphabet as OffsetsOf tests them. A range test
// x - low < count, unsigned, is done on signed bytes as
// x + (128 - low) < count - 128.
struct Ranges {
  __m128i upper_bias, lower_bias, digit_bias, letter_limit, digit_limit, plus, slash;
  __m128i upper_offset, lower_offset, digit_offset, plus_offset, slash_offset;
};

TARVIK_SSSE3 inline Ranges MakeRanges() {
  Ranges r;
  r.upper_bias = Kept(_mm_set1_epi8(128 - 'A'));
  r.lower_bias = Kept(_mm_set1_epi8(128 - 'a'));
  r.digit_bias = Kept(_mm_set1_epi8(128 - '0'));
  r.letter_limit = Kept(_mm_set1_epi8(26 - 128));
  r.digit_limit = Kept(_mm_set1_epi8(10 - 128));
  r.plus = Kept(_mm_set1_epi8('+'));
  r.slash = Kept(_mm_set1_epi8('/'));
  r.upper_offset = Kept(_mm_set1_epi8(-'A'));
  r.lower_offset = Kept(_mm_set1_epi8(26 - 'a'));
  r.digit_offset = Kept(_mm_set1_epi8(52 - '0'));
  r.plus_offset = Kept(_mm_set1_epi8(62 - '+'));
  r.slash_offset = Kept(_mm_set1_epi8(63 - '/'));
  return r;
}

// What to add to each of sixteen characters to get its value, and zero for a
// character outside the alphabet (no value is reached by adding zero).
TARVIK_SSSE3 inline __m128i OffsetsOf(__m128i c, const Ranges& r) {
  const __m128i upper = _mm_cmplt_epi8(_mm_add_epi8(c, r.upper_bias), r.letter_limit);
  const __m128i lower = _mm_cmplt_epi8(_mm_add_epi8(c, r.lower_bias), r.letter_limit);
  const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(c, r.digit_bias), r.digit_limit);
  const __m128i plus = _mm_cmpeq_epi8(c, r.plus);
  const __m128i slash = _mm_cmpeq_epi8(c, r.slash);
  return _mm_or_si128(
      _mm_or_si128(_mm_and_si128(upper, r.upper_offset), _mm_and_si128(lower, r.lower_offset)),
      _mm_or_si128(
          _mm_and_si128(digit, r.digit_offset),
          _mm_or_si128(_mm_and_si128(plus, r.plus_offset), _mm_and_si128(slash, r.slash_offset))));
}

// The twelve bytes of sixteen 6-bit values, in the low twelve bytes.
TARVIK_SSSE3 inline __m128i BytesOf(__m128i values) {
  const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
  const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
  return _mm_shuffle_epi8(groups,
                          _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

}  // namespace

TARVIK_SSSE3 uint32_t EncodeSsse3(char* out, const unsigned char* data, uint32_t length) {
  const __m128i spread = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  uint32_t done = 0;
  // Twelve bytes are read as sixteen.
  for (; length - done >= 16; done += 12, out += 16) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + done));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     CharactersOf(SixBitValues(_mm_shuffle_epi8(in, spread))));
  }
  return done;
}

TARVIK_SSSE3 Decoded DecodeSsse3(unsigned char* out, const unsigned char* text, uint32_t groups) {
  const Ranges ranges = MakeRanges();
  uint32_t done = 0;
  // Four groups make twelve bytes, written as sixteen: a fifth group leaves
  // the room for the four extra.
  for (; groups - done >= 5; done += 4, out += 12) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 4 * done));
    const __m128i offsets = OffsetsOf(c, ranges);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(offsets, _mm_setzero_si128())) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), BytesOf(_mm_add_epi8(c, offsets)));
  }
  return {3 * done, false};
}

}  // namespace tarvik::base64_blocks

#endif
