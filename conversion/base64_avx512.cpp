// The AVX-512 block loops: forty-eight bytes to sixty-four characters and
// back. Without VBMI, bytes move within 128-bit lanes (as in the SSSE3 loops)
// and 32-bit words across them; with VBMI, bytes move freely.

#include "conversion/base64_blocks.h"

#if TARVIK_BASE64_X86

#include <immintrin.h>

// GCC 12's AVX-512 intrinsics fill their unused operands with a variable
// initialised from itself, which its uninitialised-use warnings then report in
// every function that the intrinsics are inlined into.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define TARVIK_AVX512BW __attribute__((target("avx512f,avx512bw")))
#define TARVIK_AVX512VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace tarvik::base64_blocks {
namespace {

// Byte indices for the permutations, made at compile time.
struct ByteIndices {
  alignas(64) unsigned char index[64];
};

// Group k of three bytes a, b, c laid out as b, a, c, b in 32-bit lane k.
constexpr ByteIndices MakeSpread() {
  ByteIndices spread{};
  for (int k = 0; k < 16; ++k) {
    spread.index[4 * k] = static_cast<unsigned char>(3 * k + 1);
    spread.index[4 * k + 1] = static_cast<unsigned char>(3 * k);
    spread.index[4 * k + 2] = static_cast<unsigned char>(3 * k + 2);
    spread.index[4 * k + 3] = static_cast<unsigned char>(3 * k + 1);
  }
  return spread;
}

// The three bytes of each 24-bit group, high byte first, one after another.
constexpr ByteIndices MakeGather() {
  ByteIndices gather{};
  for (int k = 0; k < 16; ++k) {
    gather.index[3 * k] = static_cast<unsigned char>(4 * k + 2);
    gather.index[3 * k + 1] = static_cast<unsigned char>(4 * k + 1);
    gather.index[3 * k + 2] = static_cast<unsigned char>(4 * k);
  }
  return gather;
}

constexpr ByteIndices kSpread = MakeSpread();
constexpr ByteIndices kGather = MakeGather();
alignas(64) constexpr char kAlphabet[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// See Kept and Ranges in base64_ssse3.cpp.
TARVIK_AVX512BW inline __m512i Kept(__m512i v) {
  __asm__("" : "+v"(v));
  return v;
}

struct Ranges {
  __m512i case_bit, lower_low, digit_low, letter_count, digit_count, plus, slash;
  __m512i case_to_lower_first, digit_first, plus_value, slash_value;
};

TARVIK_AVX512BW inline Ranges MakeRanges() {
  Ranges r;
  r.case_bit = Kept(_mm512_set1_epi8(0x20));
  r.lower_low = Kept(_mm512_set1_epi8('a'));
  r.digit_low = Kept(_mm512_set1_epi8('0'));
  r.letter_count = Kept(_mm512_set1_epi8(26));
  r.digit_count = Kept(_mm512_set1_epi8(10));
  r.plus = Kept(_mm512_set1_epi8('+'));
  r.slash = Kept(_mm512_set1_epi8('/'));
  r.case_to_lower_first = Kept(_mm512_set1_epi8(0x20 - 26));
  r.digit_first = Kept(_mm512_set1_epi8(52));
  r.plus_value = Kept(_mm512_set1_epi8(62));
  r.slash_value = Kept(_mm512_set1_epi8(63));
  return r;
}

// The values of sixty-four characters, and which of them are in the
// alphabet: each range test x - low < count (unsigned) sets the value of the
// characters it holds. Both cases of a letter take one test, of the letter
// made lower case; the case bit (0x20) then adds 26, by subtracting 6 from
// it, saturating.
struct Classified {
  __m512i values;
  __mmask64 alphabet;
};

TARVIK_AVX512BW inline Classified Classify(__m512i c, const Ranges& r) {
  const __m512i letter = _mm512_sub_epi8(_mm512_or_si512(c, r.case_bit), r.lower_low);
  const __m512i digit = _mm512_sub_epi8(c, r.digit_low);
  const __mmask64 is_letter = _mm512_cmplt_epu8_mask(letter, r.letter_count);
  const __mmask64 is_digit = _mm512_cmplt_epu8_mask(digit, r.digit_count);
  const __mmask64 is_plus = _mm512_cmpeq_epi8_mask(c, r.plus);
  const __mmask64 is_slash = _mm512_cmpeq_epi8_mask(c, r.slash);
  const __m512i lower_first =
      _mm512_subs_epu8(_mm512_and_si512(c, r.case_bit), r.case_to_lower_first);
  __m512i values = _mm512_maskz_add_epi8(is_letter, letter, lower_first);
  values = _mm512_mask_add_epi8(values, is_digit, digit, r.digit_first);
  values = _mm512_mask_mov_epi8(values, is_plus, r.plus_value);
  values = _mm512_mask_mov_epi8(values, is_slash, r.slash_value);
  return {values, is_letter | is_digit | is_plus | is_slash};
}

// Sixteen 24-bit groups, one per 32-bit lane, from sixty-four 6-bit values.
TARVIK_AVX512BW inline __m512i GroupsOf(__m512i values) {
  const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
  return _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
}

// See SixBitValues in base64_ssse3.cpp.
TARVIK_AVX512BW inline __m512i SixBitValues(__m512i spread) {
  const __m512i first_second = _mm512_mulhi_epu16(
      _mm512_and_si512(spread, _mm512_set1_epi32(0x0FC0FC00)), _mm512_set1_epi32(0x04000040));
  const __m512i third_fourth = _mm512_mullo_epi16(
      _mm512_and_si512(spread, _mm512_set1_epi32(0x003F03F0)), _mm512_set1_epi32(0x01000010));
  return _mm512_or_si512(first_second, third_fourth);
}

// See CharactersOf in base64_ssse3.cpp.
TARVIK_AVX512BW inline __m512i CharactersOf(__m512i values) {
  const __m512i range = _mm512_mask_mov_epi8(_mm512_subs_epu8(values, _mm512_set1_epi8(51)),
                                             _mm512_cmplt_epu8_mask(values, _mm512_set1_epi8(26)),
                                             _mm512_set1_epi8(13));
  const __m512i offsets = _mm512_broadcast_i32x4(
      _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                    '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0));
  return _mm512_add_epi8(values, _mm512_shuffle_epi8(offsets, range));
}

// The lanes below `count` (at most 64).
inline __mmask64 LowLanes(uint32_t count) {
  return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
}

// How many bytes the first `groups` groups of a block decode to, up to its
// first lane outside the alphabet: three for each whole group before it, and
// one less than its characters before the stop for the group that holds it.
inline Decoded BytesBeforeStop(__mmask64 alphabet, uint32_t groups) {
  const __mmask64 stops = ~alphabet & LowLanes(4 * groups);
  if (stops == 0) return {3 * groups, false};
  const auto stop = static_cast<uint32_t>(__builtin_ctzll(stops));
  const uint32_t before = stop % 4;
  return {3 * (stop / 4) + (before > 1 ? before - 1 : 0), true};
}

constexpr __mmask64 kLow48 = 0x0000FFFFFFFFFFFFu;

// Each loop ends with a partial block, read and written through lane masks,
// which never touch memory outside the lanes they select: only the last one
// or two bytes (encoding) are left to the scalar code; decoding ends at the
// stop character, or leaves the last one to three characters of a text that
// is no whole number of groups. Whole blocks take fixed masks: a mask made in the
// loop slows it by a quarter.

TARVIK_AVX512BW inline __m512i CharactersOfBw(__m512i in) {
  // Twelve bytes into each 128-bit lane, then as in base64_ssse3.cpp.
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
  const __m512i spread =
      _mm512_broadcast_i32x4(_mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  return CharactersOf(
      SixBitValues(_mm512_shuffle_epi8(_mm512_permutexvar_epi32(lanes, in), spread)));
}

TARVIK_AVX512BW inline __m512i BytesOfBw(__m512i values) {
  const __m512i in_lanes =
      _mm512_broadcast_i32x4(_mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
  const __m512i across = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
  return _mm512_permutexvar_epi32(across, _mm512_shuffle_epi8(GroupsOf(values), in_lanes));
}

}  // namespace

TARVIK_AVX512BW uint32_t EncodeAvx512Bw(char* out, const unsigned char* data, uint32_t length) {
  uint32_t done = 0;
  for (; length - done >= 48; done += 48, out += 64)
    _mm512_storeu_si512(out, CharactersOfBw(_mm512_maskz_loadu_epi8(kLow48, data + done)));
  const uint32_t rest = (length - done) / 3 * 3;
  const __m512i in = _mm512_maskz_loadu_epi8(LowLanes(rest), data + done);
  _mm512_mask_storeu_epi8(out, LowLanes(rest / 3 * 4), CharactersOfBw(in));
  return done + rest;
}

TARVIK_AVX512BW Decoded DecodeAvx512Bw(unsigned char* out, const unsigned char* text,
                                       uint32_t groups) {
  const Ranges ranges = MakeRanges();
  uint32_t done = 0;
  for (; groups - done >= 16; done += 16, out += 48) {
    const Classified block = Classify(_mm512_loadu_si512(text + 4 * done), ranges);
    if (block.alphabet != ~__mmask64{0}) break;
    _mm512_mask_storeu_epi8(out, kLow48, BytesOfBw(block.values));
  }
  // The block with the stop character, or the last, partial one.
  const uint32_t take = groups - done < 16 ? groups - done : 16;
  const Classified block =
      Classify(_mm512_maskz_loadu_epi8(LowLanes(4 * take), text + 4 * done), ranges);
  const Decoded decoded = BytesBeforeStop(block.alphabet, take);
  _mm512_mask_storeu_epi8(out, LowLanes(decoded.bytes), BytesOfBw(block.values));
  return {3 * done + decoded.bytes, decoded.stopped};
}

TARVIK_AVX512VBMI uint32_t EncodeAvx512Vbmi(char* out, const unsigned char* data, uint32_t length) {
  const __m512i spread = _mm512_load_si512(kSpread.index);
  const __m512i alphabet = _mm512_load_si512(kAlphabet);
  // Bit offsets of the four 6-bit values in each lane b, a, c, b (the
  // permutation of the alphabet reads only the low six bits of each byte).
  const __m512i shifts = _mm512_set1_epi64(0x3036242A1016040A);
  uint32_t done = 0;
  for (; length - done >= 48; done += 48, out += 64) {
    const __m512i in = _mm512_maskz_loadu_epi8(kLow48, data + done);
    const __m512i values =
        _mm512_multishift_epi64_epi8(shifts, _mm512_permutexvar_epi8(spread, in));
    _mm512_storeu_si512(out, _mm512_permutexvar_epi8(values, alphabet));
  }
  const uint32_t rest = (length - done) / 3 * 3;
  const __m512i in = _mm512_maskz_loadu_epi8(LowLanes(rest), data + done);
  const __m512i values = _mm512_multishift_epi64_epi8(shifts, _mm512_permutexvar_epi8(spread, in));
  _mm512_mask_storeu_epi8(out, LowLanes(rest / 3 * 4), _mm512_permutexvar_epi8(values, alphabet));
  return done + rest;
}

TARVIK_AVX512VBMI Decoded DecodeAvx512Vbmi(unsigned char* out, const unsigned char* text,
                                           uint32_t groups) {
  const __m512i gather = _mm512_load_si512(kGather.index);
  const Ranges ranges = MakeRanges();
  uint32_t done = 0;
  for (; groups - done >= 16; done += 16, out += 48) {
    const Classified block = Classify(_mm512_loadu_si512(text + 4 * done), ranges);
    if (block.alphabet != ~__mmask64{0}) break;
    _mm512_mask_storeu_epi8(out, kLow48, _mm512_permutexvar_epi8(gather, GroupsOf(block.values)));
  }
  // The block with the stop character, or the last, partial one.
  const uint32_t take = groups - done < 16 ? groups - done : 16;
  const Classified block =
      Classify(_mm512_maskz_loadu_epi8(LowLanes(4 * take), text + 4 * done), ranges);
  const Decoded decoded = BytesBeforeStop(block.alphabet, take);
  _mm512_mask_storeu_epi8(out, LowLanes(decoded.bytes),
                          _mm512_permutexvar_epi8(gather, GroupsOf(block.values)));
  return {3 * done + decoded.bytes, decoded.stopped};
}

}  // namespace tarvik::base64_blocks

#endif
