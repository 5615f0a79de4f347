// The AVX-512 block loops with VBMI (see base64_avx512.h).

#include "conversion/base64_blocks.h"

#if TARVIK_BASE64_X86

#include <immintrin.h>

TARVIK_BASE64_TARGET_BEGIN("avx512f,avx512bw,avx512vbmi")

#include "conversion/base64_kernel.h"
#include "conversion/base64_avx512.h"

namespace tarvik::base64_blocks {
namespace {

// With VBMI, bytes move freely: one permutation gathers the bytes of the
// groups, one spreads them for encoding, and one of the alphabet itself
// turns 6-bit values into characters.
struct V512Vbmi : V512Bw {
  static Reg Pack(Reg values) {
    return _mm512_permutexvar_epi8(_mm512_load_si512(kGather.index), GroupsOf(values));
  }
  // Bit offsets of the four 6-bit values in each lane b, a, c, b (the
  // permutation of the alphabet reads only the low six bits of each byte).
  static Reg CharactersOfBytes(Reg in) {
    const __m512i values =
        _mm512_multishift_epi64_epi8(_mm512_set1_epi64(0x3036242A1016040A),
                                     _mm512_permutexvar_epi8(_mm512_load_si512(kSpread.index), in));
    return _mm512_permutexvar_epi8(values, _mm512_load_si512(kAlphabet));
  }
  static Reg EncodeBlock(const unsigned char* data) {
    return CharactersOfBytes(_mm512_maskz_loadu_epi8(Low48(), data));
  }
  static Reg EncodeBlockAfter(const unsigned char* data) { return EncodeBlock(data); }
  static Reg EncodePartial(const unsigned char* data, uint32_t bytes) {
    return CharactersOfBytes(_mm512_maskz_loadu_epi8(LowLanes(bytes), data));
  }
};

}  // namespace

uint32_t EncodeAvx512Vbmi(char* out, const unsigned char* data, uint32_t length) {
  return EncodeWith<V512Vbmi>(out, data, length);
}

uint32_t DecodeAvx512Vbmi(unsigned char* out, const unsigned char* text, uint32_t groups) {
  return DecodeWith<V512Vbmi>(out, text, groups);
}

}  // namespace tarvik::base64_blocks

TARVIK_BASE64_TARGET_END

#endif
