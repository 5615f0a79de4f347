// The AVX-512 paths' register type, with and without VBMI: forty-eight
// bytes to sixty-four characters and back, in the shape of base64_kernel.h
// with lane-masked loads and stores.
//
// Included once by base64_avx512bw.cpp and base64_avx512vbmi.cpp, after
// base64_kernel.h and inside their target regions: everything here has
// internal linkage, one copy per file.

#pragma once

// GCC 12's AVX-512 intrinsics fill their unused operands with a variable
// initialised from itself, which its uninitialised-use warnings then report in
// every function that the intrinsics are inlined into.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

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

// The ranges of the alphabet as the mask registers test them: each range
// test x - low < count (unsigned) marks the characters it holds, and a masked
// operation writes their values over the stop marker (0x80), which the other
// characters keep. Three tests cover the alphabet: both cases of a letter
// take one test, of the letter made lower case, whose case bit (0x20) then
// adds 26 (the smaller of the bit and 26); "+" and "/" take one, of the
// character with its bit 0x04 set, and get the smaller of the character plus
// 19 and 63 (62 and 63). The values of stop characters are thus 0x80, those
// of alphabet characters 0-63: the stops of several blocks are tested at
// once, on their values or-ed together, with no mask register.
struct Ranges {
  __m512i case_bit, lower_low, digit_low, letter_count, digit_count, four, slash, plus_offset,
      last_value, stop;
};

// See V128::Kept in base64_kernel.h.
inline __m512i Kept(__m512i v) {
  __asm__("" : "+v"(v));
  return v;
}

// The lanes below `count` (at most 64).
inline __mmask64 LowLanes(uint32_t count) {
#if defined(__x86_64__)
  return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
#else
  // With 32-bit general registers, a 64-bit mask made in them reaches the
  // mask register through memory: two 32-bit stores read by one 64-bit
  // load, which waits until both have been written (with the block mask
  // below, a tenth of a decode's time in the 32-bit build). Each half goes
  // over on its own instead.
  const uint32_t low = count >= 32 ? ~0u : (1u << count) - 1;
  const uint32_t high = count >= 64 ? ~0u : count <= 32 ? 0u : (1u << (count - 32)) - 1;
  return _kunpackd_mask64(_cvtu32_mask32(high), _cvtu32_mask32(low));
#endif
}

// The lanes of a whole block's 48 bytes.
inline __mmask64 Low48() {
#if defined(__x86_64__)
  return 0x0000FFFFFFFFFFFFu;
#else
  // Made in the mask register itself: the constant would be stored as two
  // halves and read back whole, waiting for both, as in LowLanes.
  __mmask64 lanes;
  __asm__("kxnorq %0, %0, %0\n\tkshiftrq $16, %0, %0" : "=k"(lanes));
  return lanes;
#endif
}

// Sixty-four characters, forty-eight bytes: what the AVX-512 paths share.
// Loads and stores take lane masks, which never touch memory outside the
// lanes they select: the last, partial block is read and written through
// them. Whole blocks take fixed masks: a mask made in the loop slows it by a
// quarter. Each path (Path, derived from this) brings Pack, which moves the
// bytes of the groups into place, and CharactersOfBytes, the characters of
// forty-eight bytes in the low lanes.
template <typename Path>
struct V512 {
  using Reg = __m512i;
  using Bits = uint64_t;
  using Constants = Ranges;
  // The values of a block's characters: 0-63, or the stop marker 0x80.
  using Classified = Reg;
  static constexpr uint32_t kChars = 64;
  static constexpr uint32_t kInFlight = 4;
  static constexpr bool kMasked = true;
  static constexpr uint32_t kLooseSlack = 0;
  static constexpr uint32_t kEncodeOverRead = 0;

  static Reg Load(const unsigned char* p) { return _mm512_loadu_si512(p); }
  static Reg LoadGroups(const unsigned char* p, uint32_t groups) {
    return _mm512_maskz_loadu_epi8(LowLanes(4 * groups), p);
  }
  static Bits LowBits(uint32_t count) { return LowLanes(count); }
  static void Store(char* p, Reg v) { _mm512_storeu_si512(p, v); }
  static void StoreLoose(unsigned char* p, Reg bytes) { StoreExact(p, bytes); }
  static void StoreExact(unsigned char* p, Reg bytes) {
    _mm512_mask_storeu_epi8(p, Low48(), bytes);
  }
  static void StoreBytes(void* p, Reg bytes, uint32_t count) {
    _mm512_mask_storeu_epi8(p, LowLanes(count), bytes);
  }

  static Constants MakeConstants() {
    Ranges r;
    r.case_bit = Kept(_mm512_set1_epi8(0x20));
    r.lower_low = Kept(_mm512_set1_epi8('a'));
    r.digit_low = Kept(_mm512_set1_epi8('0'));
    r.letter_count = Kept(_mm512_set1_epi8(26));
    r.digit_count = Kept(_mm512_set1_epi8(10));
    r.four = Kept(_mm512_set1_epi8(4));
    r.slash = Kept(_mm512_set1_epi8('/'));
    r.plus_offset = Kept(_mm512_set1_epi8(62 - '+'));
    r.last_value = Kept(_mm512_set1_epi8(63));
    r.stop = Kept(_mm512_set1_epi8(static_cast<char>(0x80)));
    return r;
  }
  static Reg Classify(Reg c, const Ranges& r) {
    const __m512i letter = _mm512_sub_epi8(_mm512_or_si512(c, r.case_bit), r.lower_low);
    const __mmask64 is_letter = _mm512_cmplt_epu8_mask(letter, r.letter_count);
    const __mmask64 is_digit =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(c, r.digit_low), r.digit_count);
    const __mmask64 is_plus_or_slash = _mm512_cmpeq_epi8_mask(_mm512_or_si512(c, r.four), r.slash);
    const __m512i lower_first = _mm512_min_epu8(_mm512_and_si512(c, r.case_bit), r.letter_count);
    __m512i values = _mm512_mask_add_epi8(r.stop, is_letter, letter, lower_first);
    // Digits: the character plus 4.
    values = _mm512_mask_add_epi8(values, is_digit, c, r.four);
    return _mm512_mask_min_epu8(values, is_plus_or_slash, _mm512_add_epi8(c, r.plus_offset),
                                r.last_value);
  }
  static Bits StopBits(Reg values) { return _mm512_movepi8_mask(values); }
  using StopSet = Reg;
  static StopSet StopsOf(Reg values) { return values; }
  static StopSet Either(StopSet a, StopSet b) { return _mm512_or_si512(a, b); }
  static bool Any(StopSet stops) { return StopBits(stops) != 0; }
  // Any value 0-63 where a stop character stands, so that its byte adds
  // nothing to the bits of the characters before it.
  static Reg CleanValues(Reg values) { return _mm512_and_si512(values, _mm512_set1_epi8(0x3F)); }
  static Reg ValuesOf(Reg values) { return values; }

  // Sixteen 24-bit groups, one per 32-bit lane, from sixty-four 6-bit values.
  static Reg GroupsOf(Reg values) {
    const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
    return _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
  }

  static Reg EncodeBlock(const unsigned char* data) {
    return Path::CharactersOfBytes(_mm512_maskz_loadu_epi8(Low48(), data));
  }
  static Reg EncodeBlockAfter(const unsigned char* data) { return EncodeBlock(data); }
  static Reg EncodePartial(const unsigned char* data, uint32_t bytes) {
    return Path::CharactersOfBytes(_mm512_maskz_loadu_epi8(LowLanes(bytes), data));
  }
};

// Without VBMI, bytes move within 128-bit lanes (as in the SSSE3 loops) and
// 32-bit words across them.
struct V512Bw : V512<V512Bw> {
  static Reg Pack(Reg values) {
    const __m512i in_lanes = _mm512_broadcast_i32x4(
        _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    const __m512i across = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
    return _mm512_permutexvar_epi32(across, _mm512_shuffle_epi8(GroupsOf(values), in_lanes));
  }

  // See V128::SixBitValues and V128::CharactersOf in base64_kernel.h.
  static Reg SixBitValues(Reg spread) {
    const __m512i first_second = _mm512_mulhi_epu16(
        _mm512_and_si512(spread, _mm512_set1_epi32(0x0FC0FC00)), _mm512_set1_epi32(0x04000040));
    const __m512i third_fourth = _mm512_mullo_epi16(
        _mm512_and_si512(spread, _mm512_set1_epi32(0x003F03F0)), _mm512_set1_epi32(0x01000010));
    return _mm512_or_si512(first_second, third_fourth);
  }
  static Reg CharactersOf(Reg values) {
    const __m512i low = _mm512_subs_epu8(values, _mm512_set1_epi8(51));
    const __m512i range = _mm512_mask_add_epi8(
        low, _mm512_cmpgt_epu8_mask(values, _mm512_set1_epi8(25)), low, _mm512_set1_epi8(1));
    return _mm512_add_epi8(
        values, _mm512_shuffle_epi8(_mm512_broadcast_i32x4(V128::EncodeOffsets()), range));
  }
  // Twelve bytes into each 128-bit lane, then as in the SSSE3 loops.
  static Reg CharactersOfBytes(Reg in) {
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
    return CharactersOf(SixBitValues(_mm512_shuffle_epi8(_mm512_permutexvar_epi32(lanes, in),
                                                         _mm512_broadcast_i32x4(V128::Spread()))));
  }
};

}  // namespace
}  // namespace tarvik::base64_blocks
