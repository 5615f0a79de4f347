#include "reading/byte_classes.h"

#include <algorithm>
#include <cstring>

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

// The bytes after one that a class looks at.
constexpr size_t kLookahead = 2;

#if defined(__SSE2__)
__m128i Load(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

__m128i Is(__m128i bytes, char c) {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
}

// Whether each byte lies in [low, high], both ASCII: bytes from 0x80 up are
// negative to the signed compares, so below `low`.
__m128i Within(__m128i bytes, char low, char high) {
  return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                       _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(high + 1))));
}

// The classes of the sixteen bytes at `at`, of which kLookahead more may be
// read.
unsigned Base64Block(const char* at) {
  const __m128i bytes = Load(at);
  const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i hits = _mm_or_si128(_mm_or_si128(Within(lower, 'a', 'z'), Within(bytes, '0', '9')),
                                    _mm_or_si128(Is(bytes, '+'), Is(bytes, '/')));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

unsigned SeparatorBlock(const char* at) {
  const __m128i first = Load(at);
  const __m128i second = Load(at + 1);
  const __m128i third = Load(at + 2);
  const __m128i percent = _mm_and_si128(Is(first, '%'), Is(second, '3'));
  const __m128i escape =
      _mm_and_si128(Is(first, '\\'), Is(_mm_or_si128(second, _mm_set1_epi8(0x20)), 'u'));
  const __m128i full_width =
      _mm_and_si128(Is(first, '\xEF'), _mm_and_si128(Is(second, '\xBC'), Is(third, '\x9A')));
  const __m128i hits = _mm_or_si128(_mm_or_si128(Is(first, ':'), percent),
                                    _mm_or_si128(_mm_or_si128(escape, full_width), Is(first, '&')));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// The mask of the 64 bytes at `at`, sixteen at a time; the last blocks of
// the text from a copy that ends in zero bytes, which are in no class.
template <unsigned (*kBlock)(const char*)>
uint64_t Sse2Mask(std::string_view text, size_t at) {
  const size_t left = text.size() - at;
  const size_t size = std::min<size_t>(left, 64);
  const char* bytes = text.data() + at;
  uint64_t mask = 0;
  size_t block = 0;
  for (; block < size && block + 16 + kLookahead <= left; block += 16)
    mask |= static_cast<uint64_t>(kBlock(bytes + block)) << block;
  for (; block < size; block += 16) {
    char copy[32] = {};
    std::memcpy(copy, bytes + block, std::min(left - block, 16 + kLookahead));
    mask |= static_cast<uint64_t>(kBlock(copy)) << block;
  }
  return size < 64 ? mask & ((uint64_t{1} << size) - 1) : mask;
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

TARVIK_AVX512 uint64_t Base64Bytes512(std::string_view text, size_t at) {
  const __m512i bytes = Load512(text, at);
  const __m512i lower = _mm512_or_si512(bytes, _mm512_set1_epi8(0x20));
  const uint64_t letters =
      _mm512_cmple_epu8_mask(_mm512_sub_epi8(lower, _mm512_set1_epi8('a')), _mm512_set1_epi8(25));
  const uint64_t digits =
      _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(9));
  return letters | digits | Is512(bytes, '+') | Is512(bytes, '/');
}

TARVIK_AVX512 uint64_t SeparatorStarts512(std::string_view text, size_t at) {
  const __m512i first = Load512(text, at);
  const __m512i second = Load512(text, at + 1);
  const __m512i third = Load512(text, at + 2);
  const uint64_t percent = Is512(first, '%') & Is512(second, '3');
  const uint64_t escape =
      Is512(first, '\\') & Is512(_mm512_or_si512(second, _mm512_set1_epi8(0x20)), 'u');
  const uint64_t full_width = Is512(first, '\xEF') & Is512(second, '\xBC') & Is512(third, '\x9A');
  return Is512(first, ':') | Is512(first, '&') | percent | escape | full_width;
}
#endif

struct PathRow {
  MaskFunction base64;
  MaskFunction separators;
};

PathRow RowOf(ByteClassPath path) {
  switch (path) {
    case ByteClassPath::Bytewise:
      return {BytewiseMask<IsBase64At>, BytewiseMask<StartsSeparatorAt>};
    case ByteClassPath::Sse2:
#if defined(__SSE2__)
      return {Sse2Mask<Base64Block>, Sse2Mask<SeparatorBlock>};
#else
      return {nullptr, nullptr};
#endif
    case ByteClassPath::Avx512Bw:
#if TARVIK_BYTE_CLASSES_AVX512
      __builtin_cpu_init();
      if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        return {Base64Bytes512, SeparatorStarts512};
#endif
      return {nullptr, nullptr};
  }
  return {nullptr, nullptr};
}

const PathRow& BestRow() {
  static const PathRow best = [] {
    for (size_t i = std::size(kAllByteClassPaths); i-- > 0;) {
      const PathRow row = RowOf(kAllByteClassPaths[i]);
      if (row.base64 != nullptr) return row;
    }
    return PathRow{};
  }();
  return best;
}

}  // namespace

bool HasByteClassPath(ByteClassPath path) {
  return RowOf(path).base64 != nullptr;
}

uint64_t Base64Bytes(std::string_view text, size_t at) {
  return BestRow().base64(text, at);
}

uint64_t Base64Bytes(std::string_view text, size_t at, ByteClassPath path) {
  return RowOf(path).base64(text, at);
}

uint64_t SeparatorStarts(std::string_view text, size_t at) {
  return BestRow().separators(text, at);
}

uint64_t SeparatorStarts(std::string_view text, size_t at, ByteClassPath path) {
  return RowOf(path).separators(text, at);
}

}  // namespace tarvik::reading
