// The AVX2 block loops: twenty-four bytes to thirty-two characters and back,
// as the SSSE3 loops do it in each 128-bit lane.

#include "conversion/base64_blocks.h"

#if TARVIK_BASE64_X86

#include <immintrin.h>

#define TARVIK_AVX2 __attribute__((target("avx2")))

namespace tarvik::base64_blocks {
namespace {

// See SixBitValues in base64_ssse3.cpp.
TARVIK_AVX2 inline __m256i SixBitValues(__m256i spread) {
  const __m256i first_second = _mm256_mulhi_epu16(
      _mm256_and_si256(spread, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
  const __m256i third_fourth = _mm256_mullo_epi16(
      _mm256_and_si256(spread, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
  return _mm256_or_si256(first_second, third_fourth);
}

// See CharactersOf in base64_ssse3.cpp.
TARVIK_AVX2 inline __m256i CharactersOf(__m256i values) {
  const __m256i range = _mm256_or_si256(
      _mm256_subs_epu8(values, _mm256_set1_epi8(51)),
      _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), values), _mm256_set1_epi8(13)));
  const __m256i offsets = _mm256_broadcastsi128_si256(
      _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                    '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0));
  return _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range));
}

// See Kept, Ranges and OffsetsOf in base64_ssse3.cpp.
TARVIK_AVX2 inline __m256i Kept(__m256i v) {
  __asm__("" : "+x"(v));
  return v;
}

struct Ranges {
  __m256i upper_bias, lower_bias, digit_bias, letter_limit, digit_limit, plus, slash;
  __m256i upper_offset, lower_offset, digit_offset, plus_offset, slash_offset;
};

TARVIK_AVX2 inline Ranges MakeRanges() {
  Ranges r;
  r.upper_bias = Kept(_mm256_set1_epi8(128 - 'A'));
  r.lower_bias = Kept(_mm256_set1_epi8(128 - 'a'));
  r.digit_bias = Kept(_mm256_set1_epi8(128 - '0'));
  r.letter_limit = Kept(_mm256_set1_epi8(26 - 128));
  r.digit_limit = Kept(_mm256_set1_epi8(10 - 128));
  r.plus = Kept(_mm256_set1_epi8('+'));
  r.slash = Kept(_mm256_set1_epi8('/'));
  r.upper_offset = Kept(_mm256_set1_epi8(-'A'));
  r.lower_offset = Kept(_mm256_set1_epi8(26 - 'a'));
  r.digit_offset = Kept(_mm256_set1_epi8(52 - '0'));
  r.plus_offset = Kept(_mm256_set1_epi8(62 - '+'));
  r.slash_offset = Kept(_mm256_set1_epi8(63 - '/'));
  return r;
}

TARVIK_AVX2 inline __m256i OffsetsOf(__m256i c, const Ranges& r) {
  const __m256i upper = _mm256_cmpgt_epi8(r.letter_limit, _mm256_add_epi8(c, r.upper_bias));
  const __m256i lower = _mm256_cmpgt_epi8(r.letter_limit, _mm256_add_epi8(c, r.lower_bias));
  const __m256i digit = _mm256_cmpgt_epi8(r.digit_limit, _mm256_add_epi8(c, r.digit_bias));
  const __m256i plus = _mm256_cmpeq_epi8(c, r.plus);
  const __m256i slash = _mm256_cmpeq_epi8(c, r.slash);
  return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(upper, r.upper_offset),
                                         _mm256_and_si256(lower, r.lower_offset)),
                         _mm256_or_si256(_mm256_and_si256(digit, r.digit_offset),
                                         _mm256_or_si256(_mm256_and_si256(plus, r.plus_offset),
                                                         _mm256_and_si256(slash, r.slash_offset))));
}

// The twenty-four bytes of thirty-two 6-bit values, in the low twenty-four
// bytes.
TARVIK_AVX2 inline __m256i BytesOf(__m256i values) {
  const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
  const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  const __m256i lanes = _mm256_shuffle_epi8(
      groups, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6,
                               5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
  return _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

}  // namespace

TARVIK_AVX2 uint32_t EncodeAvx2(char* out, const unsigned char* data, uint32_t length) {
  const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0,
                                          2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  uint32_t done = 0;
  // Twenty-four bytes are read as sixteen at the start and sixteen at byte 12.
  for (; length - done >= 28; done += 24, out += 32) {
    const auto* in = reinterpret_cast<const __m128i*>(data + done);
    const auto* second = reinterpret_cast<const __m128i*>(data + done + 12);
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(in)),
                                                 _mm_loadu_si128(second), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        CharactersOf(SixBitValues(_mm256_shuffle_epi8(both, spread))));
  }
  return done;
}

TARVIK_AVX2 Decoded DecodeAvx2(unsigned char* out, const unsigned char* text, uint32_t groups) {
  const Ranges ranges = MakeRanges();
  uint32_t done = 0;
  for (; groups - done >= 8; done += 8, out += 24) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 4 * done));
    const __m256i offsets = OffsetsOf(c, ranges);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(offsets, _mm256_setzero_si256())) != 0) break;
    const __m256i bytes = BytesOf(_mm256_add_epi8(c, offsets));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
  }
  return {3 * done, false};
}

}  // namespace tarvik::base64_blocks

#endif
