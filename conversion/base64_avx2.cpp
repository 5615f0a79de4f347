// The AVX2 block loops: twenty-four bytes to thirty-two characters and back,
// as the SSSE3 loops do it in each 128-bit lane, in the shape of
// base64_kernel.h; texts shorter than one block take the 128-bit loops.

#include "conversion/base64_blocks.h"

#if TARVIK_BASE64_X86

#include <immintrin.h>

TARVIK_BASE64_TARGET_BEGIN("avx2")

#include "conversion/base64_kernel.h"

namespace tarvik::base64_blocks {
namespace {

// The ranges of the alphabet as the AVX2 loops test them. The upper-case
// letters give the start: adding 127 - 'Z' and then subtracting 128 - 26
// with signed saturation leaves them at their values 0-25 and every other
// character negative (see CandidateRanges in base64_kernel.h). Each other
// range puts its characters' values over that with a blend: a range test
// x - low < count, unsigned, is done on signed bytes as
// x + (128 - low) < count - 128, taken the other way round, so that the mask
// marks the characters outside the range; "+" and "/" by their equality
// masks. The values of stop characters stay negative, those of alphabet
// characters are 0-63.
struct BlendRanges {
  __m256i upper_top, letter_span, lower_bias, digit_bias, letter_limit, digit_limit, plus, slash;
  __m256i lower_offset, digit_offset, plus_value, slash_value;
};

struct V256 {
  using Reg = __m256i;
  using Bits = uint32_t;
  using Constants = BlendRanges;
  using Classified = Reg;
  static constexpr uint32_t kChars = 32;
  static constexpr uint32_t kInFlight = 4;
  static constexpr bool kMasked = false;
  // StoreLoose writes thirty-two bytes for twenty-four: three more groups'
  // room.
  static constexpr uint32_t kLooseSlack = 3;
  static constexpr uint32_t kEncodeOverRead = 4;

  static Reg Load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p));
  }
  static void Store(char* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<Reg*>(p), v); }
  static Reg Broadcast(int c) { return _mm256_set1_epi8(static_cast<char>(c)); }
  // See V128::Kept.
  static Reg Kept(Reg v) {
    __asm__("" : "+x"(v));
    return v;
  }
  static Constants MakeConstants() {
    BlendRanges r;
    r.upper_top = Kept(Broadcast(127 - 'Z'));
    r.letter_span = Kept(Broadcast(128 - 26));
    r.lower_bias = Kept(Broadcast(128 - 'a'));
    r.digit_bias = Kept(Broadcast(128 - '0'));
    r.letter_limit = Kept(Broadcast(26 - 129));
    r.digit_limit = Kept(Broadcast(10 - 129));
    r.plus = Kept(Broadcast('+'));
    r.slash = Kept(Broadcast('/'));
    r.lower_offset = Kept(Broadcast(26 - 'a'));
    r.digit_offset = Kept(Broadcast(52 - '0'));
    r.plus_value = Kept(Broadcast(62));
    r.slash_value = Kept(Broadcast(63));
    return r;
  }
  // The values of a block's characters, negative for stop characters. One
  // saturating step and four blends: on Zen 4 these, with the pack's
  // shuffles and multiplications, are what the loop waits for, not the adds
  // and compares.
  static Reg Classify(Reg c, const Constants& r) {
    Reg values = _mm256_subs_epi8(_mm256_add_epi8(c, r.upper_top), r.letter_span);
    const Reg not_lower = _mm256_cmpgt_epi8(_mm256_add_epi8(c, r.lower_bias), r.letter_limit);
    values = _mm256_blendv_epi8(_mm256_add_epi8(c, r.lower_offset), values, not_lower);
    const Reg not_digit = _mm256_cmpgt_epi8(_mm256_add_epi8(c, r.digit_bias), r.digit_limit);
    values = _mm256_blendv_epi8(_mm256_add_epi8(c, r.digit_offset), values, not_digit);
    values = _mm256_blendv_epi8(values, r.plus_value, _mm256_cmpeq_epi8(c, r.plus));
    return _mm256_blendv_epi8(values, r.slash_value, _mm256_cmpeq_epi8(c, r.slash));
  }
  static Bits StopBits(Reg values) { return static_cast<Bits>(_mm256_movemask_epi8(values)); }
  using StopSet = Reg;
  static StopSet StopsOf(Reg values) { return values; }
  static StopSet Either(StopSet a, StopSet b) { return _mm256_or_si256(a, b); }
  static bool Any(StopSet stops) { return _mm256_movemask_epi8(stops) != 0; }
  static Reg CleanValues(Reg values) { return _mm256_and_si256(values, _mm256_set1_epi8(0x3F)); }
  static Reg ValuesOf(Reg values) { return values; }

  // The twenty-four bytes of thirty-two 6-bit values, in the low twenty-four
  // bytes.
  static Reg Pack(Reg values) {
    const Reg pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const Reg groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const Reg lanes = _mm256_shuffle_epi8(
        groups, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6,
                                 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    return _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  }
  static void StoreLoose(unsigned char* p, Reg bytes) {
    _mm256_storeu_si256(reinterpret_cast<Reg*>(p), bytes);
  }
  static void StoreExact(unsigned char* p, Reg bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(bytes, 1));
  }
  static uint32_t DecodeShort(unsigned char* out, const unsigned char* text, uint32_t groups) {
    return DecodeWith<V128>(out, text, groups);
  }

  // See V128::SixBitValues and V128::CharactersOf.
  static Reg SixBitValues(Reg spread) {
    const Reg first_second = _mm256_mulhi_epu16(
        _mm256_and_si256(spread, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
    const Reg third_fourth = _mm256_mullo_epi16(
        _mm256_and_si256(spread, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
    return _mm256_or_si256(first_second, third_fourth);
  }
  static Reg CharactersOf(Reg values) {
    const Reg range = _mm256_sub_epi8(_mm256_subs_epu8(values, _mm256_set1_epi8(51)),
                                      _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
    return _mm256_add_epi8(
        values, _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(V128::EncodeOffsets()), range));
  }
  // Twenty-four bytes, read as sixteen at the start and sixteen at byte 12.
  static Reg EncodeBlock(const unsigned char* data) {
    const Reg both =
        _mm256_inserti128_si256(_mm256_castsi128_si256(V128::Load(data)), V128::Load(data + 12), 1);
    return CharactersOf(
        SixBitValues(_mm256_shuffle_epi8(both, _mm256_broadcastsi128_si256(V128::Spread()))));
  }
  // The same, where the four bytes before `data` may be read: one load of
  // thirty-two bytes from there puts the first twelve bytes at 4-15 of the
  // low lane and the next twelve at 0-11 of the high one.
  static Reg EncodeBlockAfter(const unsigned char* data) {
    const Reg spread = _mm256_setr_epi8(5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15, 14, 1,
                                        0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    return CharactersOf(SixBitValues(_mm256_shuffle_epi8(Load(data - 4), spread)));
  }
};

}  // namespace

uint32_t EncodeAvx2(char* out, const unsigned char* data, uint32_t length) {
  return EncodeWith<V256>(out, data, length);
}

uint32_t DecodeAvx2(unsigned char* out, const unsigned char* text, uint32_t groups) {
  return DecodeWith<V256>(out, text, groups);
}

}  // namespace tarvik::base64_blocks

TARVIK_BASE64_TARGET_END

#endif
