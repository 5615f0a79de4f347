#include "reading/byte_classes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#define TARVIK_BYTE_CLASSES_AVX512 1
#include <immintrin.h>
#else
#define TARVIK_BYTE_CLASSES_AVX512 0
#endif

namespace tarvik::reading {
namespace {

using MaskFunction = uint64_t (*)(std::string_view text, size_t at);
using MasksFunction = ByteMasks (*)(std::string_view text, size_t at);

template <MaskFunction kBase64, MaskFunction kSeparators>
ByteMasks BothOf(std::string_view text, size_t at) {
  return {kBase64(text, at), kSeparators(text, at)};
}

bool IsBase64At(std::string_view text, size_t at) {
  const char c = text[at];
  const char lower = static_cast<char>(c | 0x20);
  return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool StartsSeparatorAt(std::string_view text, size_t at) {
  const auto next = [&](size_t offset) {
    return at + offset < text.size() ? text[at + offset] : '\0';
  };
  switch (text[at]) {
    case ':':
      return true;
    case '%':
      return next(1) == '3';
    case '\\':
      return (next(1) | 0x20) == 'u';
    case '\xEF':
      return next(1) == '\xBC' && next(2) == '\x9A';
    case '&':
      return true;
    default:
      return false;
  }
}

template <bool (*kIs)(std::string_view, size_t)>
uint64_t BytewiseMask(std::string_view text, size_t at) {
  uint64_t mask = 0;
  const size_t end = std::min(text.size(), at + 64);
  for (size_t i = at; i < end; ++i)
    mask |= static_cast<uint64_t>(kIs(text, i)) << (i - at);
  return mask;
}

#if defined(__SSE2__)
__m128i Is(__m128i bytes, char c) {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
}

// Whether each byte lies in [low, high], both ASCII: bytes from 0x80 up are
// negative to the signed compares, so below `low`.
__m128i Within(__m128i bytes, char low, char high) {
  return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                       _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(high + 1))));
}

unsigned Base64Block(__m128i bytes) {
  // "/" and the digits are one range, 0x2F to 0x39.
  static_assert('/' + 1 == '0');
  const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i hits =
      _mm_or_si128(_mm_or_si128(Within(lower, 'a', 'z'), Within(bytes, '/', '9')), Is(bytes, '+'));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// The bytes that a separator starts with; StartsSeparatorAt looks at what
// follows the few that need it.
unsigned SeparatorFirstBlock(__m128i bytes) {
  const __m128i hits =
      _mm_or_si128(_mm_or_si128(Is(bytes, ':'), Is(bytes, '&')),
                   _mm_or_si128(_mm_or_si128(Is(bytes, '%'), Is(bytes, '\\')), Is(bytes, '\xEF')));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// The masks of the 64 bytes at `at`, sixteen at a time, of the one or two
// classes that `kBlock` gives as the low and high halves of its result: the
// last few bytes of the text are read as the end of its last sixteen, or,
// in a text shorter than that, from a copy that ends in zero bytes, which
// are in no class.
template <uint32_t (*kBlock)(__m128i)>
ByteMasks Sse2Masks(std::string_view text, size_t at) {
  const size_t size = std::min<size_t>(text.size() - at, 64);
  const char* bytes = text.data() + at;
  ByteMasks masks;
  const auto add = [&](uint32_t bits, size_t shift, size_t block) {
    masks.base64 |= static_cast<uint64_t>((bits & 0xFFFF) >> shift) << block;
    masks.separators |= static_cast<uint64_t>(bits >> 16 >> shift) << block;
  };
  size_t block = 0;
  for (; block + 16 <= size; block += 16)
    add(kBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + block))), 0, block);
  if (block == size) return masks;
  // Fewer than 64 bytes: these end the text.
  const size_t rest = size - block;
  if (text.size() >= 16) {
    add(kBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + text.size() - 16))),
        16 - rest, block);
    return masks;
  }
  char copy[16] = {};
  std::memcpy(copy, bytes + block, rest);
  add(kBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(copy))), 0, block);
  return masks;
}

// Takes out of `starts` the first bytes that start no separator.
uint64_t Refined(std::string_view text, size_t at, uint64_t starts) {
  for (uint64_t rest = starts; rest != 0; rest &= rest - 1) {
    const size_t bit = static_cast<size_t>(__builtin_ctzll(rest));
    if (!StartsSeparatorAt(text, at + bit)) starts &= ~(uint64_t{1} << bit);
  }
  return starts;
}

uint32_t Base64Only(__m128i bytes) {
  return Base64Block(bytes);
}

uint32_t SeparatorsOnly(__m128i bytes) {
  return SeparatorFirstBlock(bytes) << 16;
}

uint32_t BothBlocks(__m128i bytes) {
  return Base64Block(bytes) | SeparatorFirstBlock(bytes) << 16;
}

uint64_t Base64Sse2(std::string_view text, size_t at) {
  return Sse2Masks<Base64Only>(text, at).base64;
}

uint64_t SeparatorsSse2(std::string_view text, size_t at) {
  return Refined(text, at, Sse2Masks<SeparatorsOnly>(text, at).separators);
}

ByteMasks BothSse2(std::string_view text, size_t at) {
  const ByteMasks masks = Sse2Masks<BothBlocks>(text, at);
  return {masks.base64, Refined(text, at, masks.separators)};
}
#endif

#if TARVIK_BYTE_CLASSES_AVX512
#define TARVIK_AVX512 __attribute__((target("avx512f,avx512bw")))

// The bytes of the 64 from `at` that lie in the text: masked loads read
// nothing else, and give zero bytes, which are in no class.
uint64_t Within(std::string_view text, size_t at) {
  const size_t left = text.size() - std::min(at, text.size());
  return left >= 64 ? ~uint64_t{0} : (uint64_t{1} << left) - 1;
}

TARVIK_AVX512 __m512i Load512(std::string_view text, size_t at) {
  return _mm512_maskz_loadu_epi8(Within(text, at), text.data() + std::min(at, text.size()));
}

TARVIK_AVX512 uint64_t Is512(__m512i bytes, char c) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}

TARVIK_AVX512 uint64_t Base64Of(__m512i bytes) {
  const __m512i lower = _mm512_or_si512(bytes, _mm512_set1_epi8(0x20));
  const uint64_t letters =
      _mm512_cmple_epu8_mask(_mm512_sub_epi8(lower, _mm512_set1_epi8('a')), _mm512_set1_epi8(25));
  const uint64_t digits =
      _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(9));
  return letters | digits | Is512(bytes, '+') | Is512(bytes, '/');
}

TARVIK_AVX512 uint64_t Base64Bytes512(std::string_view text, size_t at) {
  return Base64Of(Load512(text, at));
}

TARVIK_AVX512 uint64_t SeparatorsOf(std::string_view text, size_t at, __m512i first) {
  const __m512i second = Load512(text, at + 1);
  const __m512i third = Load512(text, at + 2);
  const uint64_t percent = Is512(first, '%') & Is512(second, '3');
  const uint64_t escape =
      Is512(first, '\\') & Is512(_mm512_or_si512(second, _mm512_set1_epi8(0x20)), 'u');
  const uint64_t full_width = Is512(first, '\xEF') & Is512(second, '\xBC') & Is512(third, '\x9A');
  return Is512(first, ':') | Is512(first, '&') | percent | escape | full_width;
}

TARVIK_AVX512 uint64_t SeparatorStarts512(std::string_view text, size_t at) {
  return SeparatorsOf(text, at, Load512(text, at));
}

TARVIK_AVX512 ByteMasks BothMasks512(std::string_view text, size_t at) {
  const __m512i first = Load512(text, at);
  return {Base64Of(first), SeparatorsOf(text, at, first)};
}
#endif

struct PathRow {
  MaskFunction base64;
  MaskFunction separators;
  MasksFunction both;
};

constexpr PathRow kBytewiseRow = {
    BytewiseMask<IsBase64At>, BytewiseMask<StartsSeparatorAt>,
    BothOf<BytewiseMask<IsBase64At>, BytewiseMask<StartsSeparatorAt>>};
#if defined(__SSE2__)
constexpr PathRow kSse2Row = {Base64Sse2, SeparatorsSse2, BothSse2};
#else
constexpr PathRow kSse2Row = kBytewiseRow;
#endif

// By VectorLevel: the widest path of this build no wider than the level.
constexpr PathRow kRows[] = {
    kBytewiseRow,
    kSse2Row,
    kSse2Row,
#if TARVIK_BYTE_CLASSES_AVX512
    {Base64Bytes512, SeparatorStarts512, BothMasks512},
#else
    kSse2Row,
#endif
};
static_assert(std::size(kRows) == std::size(kAllVectorLevels));

const PathRow& ActiveRow() {
  return kRows[static_cast<int>(ActiveVectorLevel())];
}

const PathRow& RowOf(VectorLevel level) {
  return kRows[static_cast<int>(UsableVectorLevel(level))];
}

}  // namespace

uint64_t Base64Bytes(std::string_view text, size_t at) {
  return ActiveRow().base64(text, at);
}

uint64_t Base64Bytes(std::string_view text, size_t at, VectorLevel level) {
  return RowOf(level).base64(text, at);
}

uint64_t SeparatorStarts(std::string_view text, size_t at) {
  return ActiveRow().separators(text, at);
}

uint64_t SeparatorStarts(std::string_view text, size_t at, VectorLevel level) {
  return RowOf(level).separators(text, at);
}

ByteMasks BothMasks(std::string_view text, size_t at) {
  return ActiveRow().both(text, at);
}

ByteMasks BothMasks(std::string_view text, size_t at, VectorLevel level) {
  return RowOf(level).both(text, at);
}

}  // namespace tarvik::reading
