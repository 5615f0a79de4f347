// The SSSE3 block loops: twelve bytes to sixteen characters and back.

#include "conversion/base64_blocks.h"

#if TARVIK_BASE64_X86_64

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

// What to add to each of sixteen characters to get its value, and zero for a
// character outside the alphabet (no value is reached by adding zero). A range
// test x - low < count, unsigned, is done on signed bytes as
// x - low + 128 < count - 128.
TARVIK_SSSE3 inline __m128i OffsetsOf(__m128i c) {
  const __m128i upper =
      _mm_cmplt_epi8(_mm_add_epi8(c, _mm_set1_epi8(128 - 'A')), _mm_set1_epi8(26 - 128));
  const __m128i lower =
      _mm_cmplt_epi8(_mm_add_epi8(c, _mm_set1_epi8(128 - 'a')), _mm_set1_epi8(26 - 128));
  const __m128i digit =
      _mm_cmplt_epi8(_mm_add_epi8(c, _mm_set1_epi8(128 - '0')), _mm_set1_epi8(10 - 128));
  const __m128i plus = _mm_cmpeq_epi8(c, _mm_set1_epi8('+'));
  const __m128i slash = _mm_cmpeq_epi8(c, _mm_set1_epi8('/'));
  return _mm_or_si128(_mm_or_si128(_mm_and_si128(upper, _mm_set1_epi8(-'A')),
                                   _mm_and_si128(lower, _mm_set1_epi8(26 - 'a'))),
                      _mm_or_si128(_mm_and_si128(digit, _mm_set1_epi8(52 - '0')),
                                   _mm_or_si128(_mm_and_si128(plus, _mm_set1_epi8(62 - '+')),
                                                _mm_and_si128(slash, _mm_set1_epi8(63 - '/')))));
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

TARVIK_SSSE3 uint32_t DecodeSsse3(unsigned char* out, const unsigned char* text, uint32_t groups) {
  uint32_t done = 0;
  // Four groups make twelve bytes, written as sixteen: a fifth group leaves
  // the room for the four extra.
  for (; groups - done >= 5; done += 4, out += 12) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 4 * done));
    const __m128i offsets = OffsetsOf(c);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(offsets, _mm_setzero_si128())) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), BytesOf(_mm_add_epi8(c, offsets)));
  }
  return done;
}

}  // namespace tarvik::base64_blocks

#endif
