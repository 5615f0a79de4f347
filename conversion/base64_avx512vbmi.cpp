// The AVX-512 block loops with VBMI (see base64_avx512.h).

#include "conversion/base64_blocks.h"

#if TARVIK_BASE64_X86

#include <immintrin.h>

TARVIK_BASE64_TARGET_BEGIN("avx512f,avx512bw,avx512vbmi")

#include "conversion/base64_kernel.h"
#include "conversion/base64_avx512.h"

namespace tarvik::base64_blocks {
namespace {

// The 192 bytes of the four blocks in flight as three registers: register
// `part` takes them from the groups of blocks part and part + 1 (indices 64
// and up select the second).
constexpr ByteIndices MakeGatherPart(int part) {
  ByteIndices gather{};
  for (int j = 0; j < 64; ++j) {
    const int byte = 64 * part + j;
    const int group = byte / 3;
    gather.index[j] =
        static_cast<unsigned char>((group / 16 == part ? 0 : 64) + 4 * (group % 16) + 2 - byte % 3);
  }
  return gather;
}

constexpr ByteIndices kGatherParts[3] = {MakeGatherPart(0), MakeGatherPart(1), MakeGatherPart(2)};

// With VBMI, bytes move freely: one permutation gathers the bytes of the
// groups, one spreads them for encoding, and one of the alphabet itself
// turns 6-bit values into characters.
struct V512Vbmi : V512<V512Vbmi> {
  static Reg Pack(Reg values) {
    return _mm512_permutexvar_epi8(_mm512_load_si512(kGather.index), GroupsOf(values));
  }
  // Four blocks' bytes by three permutations of two registers each, instead
  // of one per block, and stored as three whole registers.
  static_assert(kInFlight == 4);
  static void StoreInFlight(unsigned char* p, const Reg (&values)[kInFlight]) {
    Reg groups[kInFlight];
    for (uint32_t i = 0; i < kInFlight; ++i)
      groups[i] = GroupsOf(values[i]);
    for (uint32_t part = 0; part < 3; ++part) {
      _mm512_storeu_si512(
          p + 64 * part,
          _mm512_permutex2var_epi8(groups[part], _mm512_load_si512(kGatherParts[part].index),
                                   groups[part + 1]));
    }
  }
  // Bit offsets of the four 6-bit values in each lane b, a, c, b (the
  // permutation of the alphabet reads only the low six bits of each byte).
  static Reg CharactersOfBytes(Reg in) {
    const __m512i values =
        _mm512_multishift_epi64_epi8(_mm512_set1_epi64(0x3036242A1016040A),
                                     _mm512_permutexvar_epi8(_mm512_load_si512(kSpread.index), in));
    return _mm512_permutexvar_epi8(values, _mm512_load_si512(kAlphabet));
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
