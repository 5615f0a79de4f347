#pragma once
// Whether every byte of a text lies in one range of printable ASCII: the
// look that most addresses pass whole, so that the work for the bytes
// beyond it is skipped. Blocks of bytes are taken with no exit before the
// end, the last one overlapping the block before it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvik::reading {

// Whether every byte of `bytes` lies in `kFirst`-`kLast` (within 0x20-0x7E)
// and is not `kExcluded` (0: none is).
template <unsigned char kFirst, unsigned char kLast, char kExcluded = 0>
bool AllBytesWithin(std::string_view bytes) {
  static_assert(kFirst >= 0x20 && kFirst <= kLast && kLast <= 0x7E);
  const char* const p = bytes.data();
  const size_t size = bytes.size();
#if defined(__SSE2__)
  if (size >= 16) {
    // Moved up by 0x80 - kFirst, the bytes of the range become -128 to
    // kLast - kFirst - 128 as signed bytes, and every other byte lies above
    // that.
    const __m128i up = _mm_set1_epi8(static_cast<char>(0x80 - kFirst));
    const __m128i highest = _mm_set1_epi8(static_cast<char>(kLast - kFirst - 0x80));
    __m128i outside = _mm_setzero_si128();
    const auto take = [&](size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      outside = _mm_or_si128(outside, _mm_cmpgt_epi8(_mm_add_epi8(block, up), highest));
      if constexpr (kExcluded != 0)
        outside = _mm_or_si128(outside, _mm_cmpeq_epi8(block, _mm_set1_epi8(kExcluded)));
    };
    for (size_t at = 0; at + 16 < size; at += 16)
      take(at);
    take(size - 16);
    return _mm_movemask_epi8(outside) == 0;
  }
#endif
  if (size < 8) {
    return std::all_of(p, p + size, [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte >= kFirst && byte <= kLast && (kExcluded == 0 || c != kExcluded);
    });
  }
  // Eight bytes at a time: a byte below kFirst borrows into its high bit
  // when kFirst is taken away, a byte above kLast has its high bit set once
  // 0x7F - kLast is added, and the excluded byte is the one that its own
  // value turns into zero. A borrow or a carry between bytes starts only at
  // a byte that is outside already.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  uint64_t high_bits = 0;
  const auto take = [&](size_t at) {
    uint64_t word;
    std::memcpy(&word, p + at, 8);
    high_bits |= ((word - kFirst * kOnes) & ~word) | (word + (0x7F - kLast) * kOnes) | word;
    if constexpr (kExcluded != 0) {
      const uint64_t excluded = word ^ (static_cast<unsigned char>(kExcluded) * kOnes);
      high_bits |= (excluded - kOnes) & ~excluded;
    }
  };
  for (size_t at = 0; at + 8 < size; at += 8)
    take(at);
  take(size - 8);
  return (high_bits & 0x80 * kOnes) == 0;
}

}  // namespace tarvik::reading
