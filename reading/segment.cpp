#include "reading/segment.h"

#include <array>
#include <cstdint>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The wider scans are compiled for their instruction sets function by
// function, and run only where the processor has them. The AVX-512 scan
// needs 64-bit registers for its masks.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define TARVIK_SEGMENT_AVX2 1
#define TARVIK_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define TARVIK_SEGMENT_AVX2 0
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define TARVIK_SEGMENT_AVX512 1
#define TARVIK_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))
#else
#define TARVIK_SEGMENT_AVX512 0
#endif

namespace tarvik::reading {
namespace {

// The bytes that a file name takes as they are.
constexpr auto kTakenAsIs = [] {
  std::array<bool, 256> taken{};
  for (size_t c = 0x20; c < 0x7F; ++c)
    taken[c] = true;
  for (const char c : kNotTakenAsIs)
    taken[static_cast<unsigned char>(c)] = false;
  return taken;
}();

SegmentSpan ByBytes(std::string_view path) {
  SegmentSpan span;
  span.end = path.size();
  // One past the last byte that a name does not take as it is.
  size_t not_as_is = 0;
  for (size_t at = 0; at < path.size(); ++at) {
    const char c = path[at];
    if (c == '?' || c == '#') {
      span.end = at;
      break;
    }
    if (c == '/') {
      span.start = at + 1;
    } else if (!kTakenAsIs[static_cast<unsigned char>(c)]) {
      not_as_is = at + 1;
    }
  }
  span.as_is = not_as_is <= span.start;
  return span;
}

#if defined(__SSE2__)
__m128i Load(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Bit i set where byte i of `block` is `c`.
unsigned Matches(__m128i block, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}

// Bit i set where a name does not take byte i of `block` as it is.
unsigned NotTakenAsIs(__m128i block) {
  // Moved up by 0x60, the bytes 0x20-0x7E become -128 to -34 as signed
  // bytes, and every other byte lies above that.
  __m128i found = _mm_cmpgt_epi8(_mm_add_epi8(block, _mm_set1_epi8(0x60)), _mm_set1_epi8(-34));
  for (const char c : kNotTakenAsIs)
    found = _mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8(c)));
  return static_cast<unsigned>(_mm_movemask_epi8(found));
}

// SSE2 has no shuffle to classify bytes by, so that each class costs its
// comparisons: the first "?" or "#" is found by the two alone, and only the
// blocks back from there to the last "/" are classified whole.
SegmentSpan BySse2(std::string_view path) {
  const size_t size = path.size();
  if (size < 16) return ByBytes(path);
  const char* const p = path.data();
  SegmentSpan span;
  span.end = size;
  // Sixty-four bytes at a time: a window that would run past the end is
  // taken at the end instead (a short path is read in four blocks that
  // overlap), where the bytes before `at` hold none.
  for (size_t at = 0; at < size; at += 64) {
    const size_t window = size < 64 ? 0 : at < size - 64 ? at : size - 64;
    uint64_t stops = 0;
    for (size_t offset = 0; offset < 64; offset += 16) {
      const size_t base = window + offset < size - 16 ? window + offset : size - 16;
      const __m128i block = Load(p + base);
      stops |= uint64_t{Matches(block, '?') | Matches(block, '#')} << (base - window);
    }
    if (stops != 0) {
      span.end = window + static_cast<size_t>(__builtin_ctzll(stops));
      break;
    }
  }
  // Back from there, sixteen bytes at a time. A block that would start
  // before the path is taken at its start, its bytes from `to` on masked off.
  span.as_is = true;
  for (size_t to = span.end; to > 0;) {
    const size_t base = to >= 16 ? to - 16 : 0;
    const __m128i block = Load(p + base);
    const unsigned before_to = 0xFFFFu >> (16 - (to - base));
    const unsigned slashes = Matches(block, '/') & before_to;
    unsigned not_taken = NotTakenAsIs(block) & before_to;
    if (slashes != 0) {
      const unsigned last = 31 - static_cast<unsigned>(__builtin_clz(slashes));
      span.start = base + last + 1;
      not_taken &= ~0u << (last + 1);
      span.as_is = span.as_is && not_taken == 0;
      break;
    }
    span.as_is = span.as_is && not_taken == 0;
    to = base;
  }
  return span;
}
#endif

#if TARVIK_SEGMENT_AVX2 || TARVIK_SEGMENT_AVX512
// The wider scans classify each byte by two shuffles: the classes of its
// low half and of its high half (its row in an ASCII table), ANDed, hold the
// bits of the classes it is in.
//   0x01 "#" (row 2, 3)   0x02 "?" (row 3, F)   0x04 "/" (row 2, F)
//   0x08 "\"", "%", "*" (row 2: 2, 5, A)   0x10 ":", "<", ">" (row 3: A, C, E)
//   0x20 "\\", "|" (rows 5 and 7: C)   0x40 DEL (row 7, F)
//   0x80 controls and bytes above 0x7F (rows 0, 1 and 8 to F, any half)
constexpr unsigned char kStops = 0x03;
constexpr unsigned char kSlash = 0x04;
constexpr unsigned char kNotTaken = 0xF8;
alignas(16) constexpr unsigned char kByLowHalf[16] = {
    0x80, 0x80, 0x88, 0x81, 0x80, 0x88, 0x80, 0x80, 0x80, 0x80, 0x98, 0x80, 0xB0, 0x80, 0x90, 0xC6,
};
alignas(16) constexpr unsigned char kByRow[16] = {
    0x80, 0x80, 0x0D, 0x12, 0x00, 0x20, 0x00, 0x60, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
};

// Of each byte of a block, a bit: whether it is a stop, a "/", or a byte
// that a name does not take as it is.
struct BlockBits {
  uint32_t stops;
  uint32_t slashes;
  uint32_t not_taken;
};

// Takes the sixty-four bytes from `window` on, whose classes' masks (bit i
// for byte window + i) are given, into `span` and `not_as_is` (one past the
// last byte that a name does not take as it is). Returns whether a stop
// ends the segment there.
inline bool TakeWindow(size_t window, uint64_t stops, uint64_t slashes, uint64_t not_taken,
                       SegmentSpan& span, size_t& not_as_is) {
  // Every bit below the first stop, all of them where there is none.
  const uint64_t before = (stops & (0 - stops)) - 1;
  slashes &= before;
  not_taken &= before;
  const size_t after_slash = window + 64 - static_cast<size_t>(__builtin_clzll(slashes | 1));
  const size_t after_not_taken = window + 64 - static_cast<size_t>(__builtin_clzll(not_taken | 1));
  span.start = slashes != 0 ? after_slash : span.start;
  not_as_is = not_taken != 0 ? after_not_taken : not_as_is;
  if (stops == 0) return false;
  span.end = window + static_cast<size_t>(__builtin_ctzll(stops));
  return true;
}
#endif

#if TARVIK_SEGMENT_AVX2
struct V128 {
  static constexpr size_t kWidth = 16;
  TARVIK_TARGET_AVX2 static uint32_t In(__m128i classes, unsigned char bits) {
    const __m128i none = _mm_cmpeq_epi8(
        _mm_and_si128(classes, _mm_set1_epi8(static_cast<char>(bits))), _mm_setzero_si128());
    return ~static_cast<uint32_t>(_mm_movemask_epi8(none)) & 0xFFFFu;
  }
  TARVIK_TARGET_AVX2 static BlockBits Classify(const char* bytes) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i half = _mm_set1_epi8(0x0F);
    const __m128i low = _mm_shuffle_epi8(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kByLowHalf)), _mm_and_si128(block, half));
    const __m128i row = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(kByRow)),
                                         _mm_and_si128(_mm_srli_epi16(block, 4), half));
    const __m128i classes = _mm_and_si128(low, row);
    return {In(classes, kStops), In(classes, kSlash), In(classes, kNotTaken)};
  }
};

struct V256 {
  static constexpr size_t kWidth = 32;
  TARVIK_TARGET_AVX2 static uint32_t In(__m256i classes, unsigned char bits) {
    const __m256i none =
        _mm256_cmpeq_epi8(_mm256_and_si256(classes, _mm256_set1_epi8(static_cast<char>(bits))),
                          _mm256_setzero_si256());
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(none));
  }
  TARVIK_TARGET_AVX2 static BlockBits Classify(const char* bytes) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i half = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kByLowHalf))),
        _mm256_and_si256(block, half));
    const __m256i row = _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kByRow))),
        _mm256_and_si256(_mm256_srli_epi16(block, 4), half));
    const __m256i classes = _mm256_and_si256(low, row);
    return {In(classes, kStops), In(classes, kSlash), In(classes, kNotTaken)};
  }
};

// Sixty-four bytes at a time (`size` at least V's width), with no branch
// inside: each byte's three answers as bits of a mask, read once for the
// whole window. A window that would run past the end is taken at the end
// instead (a short path is read in blocks that overlap): its bytes before
// `at`, read again, hold no stop, and their last "/" and last byte not taken
// as it is are those the window before found.
template <typename V>
TARVIK_TARGET_AVX2 SegmentSpan InWindows(const char* p, size_t size) {
  SegmentSpan span;
  span.end = size;
  // One past the last byte that a name does not take as it is.
  size_t not_as_is = 0;
  for (size_t at = 0; at < size; at += 64) {
    const size_t window = size < 64 ? 0 : at < size - 64 ? at : size - 64;
    uint64_t stops = 0;
    uint64_t slashes = 0;
    uint64_t not_taken = 0;
    for (size_t offset = 0; offset < 64; offset += V::kWidth) {
      const size_t base = window + offset < size - V::kWidth ? window + offset : size - V::kWidth;
      const BlockBits bits = V::Classify(p + base);
      const size_t shift = base - window;
      stops |= uint64_t{bits.stops} << shift;
      slashes |= uint64_t{bits.slashes} << shift;
      not_taken |= uint64_t{bits.not_taken} << shift;
    }
    if (TakeWindow(window, stops, slashes, not_taken, span, not_as_is)) break;
  }
  span.as_is = not_as_is <= span.start;
  return span;
}

SegmentSpan ByAvx2(std::string_view path) {
  if (path.size() >= V256::kWidth) return InWindows<V256>(path.data(), path.size());
  if (path.size() >= V128::kWidth) return InWindows<V128>(path.data(), path.size());
  return ByBytes(path);
}
#endif

#if TARVIK_SEGMENT_AVX512
// Sixty-four bytes at a time, the last ones read through a mask, and every
// class a mask of its own.
TARVIK_TARGET_AVX512 SegmentSpan ByAvx512Bw(std::string_view path) {
  const char* const p = path.data();
  const size_t size = path.size();
  // Each table in all four lanes (the broadcast with a mask: GCC warns of
  // the one without).
  const __m512i low_table = _mm512_maskz_broadcast_i32x4(
      0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(kByLowHalf)));
  const __m512i row_table = _mm512_maskz_broadcast_i32x4(
      0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(kByRow)));
  const __m512i half = _mm512_set1_epi8(0x0F);
  SegmentSpan span;
  span.end = size;
  size_t not_as_is = 0;
  for (size_t at = 0; at < size; at += 64) {
    const __mmask64 live = size - at >= 64 ? ~uint64_t{0} : (uint64_t{1} << (size - at)) - 1;
    const __m512i block = _mm512_maskz_loadu_epi8(live, p + at);
    const __m512i classes = _mm512_and_si512(
        _mm512_shuffle_epi8(low_table, _mm512_and_si512(block, half)),
        _mm512_shuffle_epi8(row_table, _mm512_and_si512(_mm512_srli_epi16(block, 4), half)));
    const uint64_t stops = _mm512_mask_test_epi8_mask(live, classes, _mm512_set1_epi8(kStops));
    const uint64_t slashes = _mm512_mask_test_epi8_mask(live, classes, _mm512_set1_epi8(kSlash));
    const uint64_t not_taken =
        _mm512_mask_test_epi8_mask(live, classes, _mm512_set1_epi8(static_cast<char>(kNotTaken)));
    if (TakeWindow(at, stops, slashes, not_taken, span, not_as_is)) break;
  }
  span.as_is = not_as_is <= span.start;
  return span;
}
#endif

using Scan = SegmentSpan (*)(std::string_view path);

#if defined(__SSE2__)
constexpr Scan kSse2Scan = BySse2;
#else
constexpr Scan kSse2Scan = ByBytes;
#endif
#if TARVIK_SEGMENT_AVX2
constexpr Scan kAvx2Scan = ByAvx2;
#else
constexpr Scan kAvx2Scan = kSse2Scan;
#endif
#if TARVIK_SEGMENT_AVX512
constexpr Scan kAvx512Scan = ByAvx512Bw;
#else
constexpr Scan kAvx512Scan = kAvx2Scan;
#endif

// By VectorLevel: the widest scan of this build no wider than the level.
constexpr Scan kScans[] = {ByBytes, kSse2Scan, kAvx2Scan, kAvx512Scan};
static_assert(std::size(kScans) == std::size(kAllVectorLevels));

}  // namespace

SegmentSpan FindLastSegment(std::string_view path, VectorLevel level) {
  return kScans[static_cast<int>(UsableVectorLevel(level))](path);
}

SegmentSpan FindLastSegment(std::string_view path) {
  return kScans[static_cast<int>(ActiveVectorLevel())](path);
}

}  // namespace tarvik::reading
