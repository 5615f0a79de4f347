// The AVX-512 block loops without VBMI (see base64_avx512.h).

#include "conversion/base64_blocks.h"

#if TARVIK_BASE64_X86

#include <immintrin.h>

// Instantiates the shared block loops with V512Bw; the two headers below must come inside this
// target region so that their templates are compiled for AVX-512BW.
TARVIK_BASE64_TARGET_BEGIN("avx512f,avx512bw")

#include "conversion/base64_kernel.h"
#include "conversion/base64_avx512.h"

namespace tarvik::base64_blocks {

uint32_t EncodeAvx512Bw(char* out, const unsigned char* data, uint32_t length) {
  // The masked tail takes the remaining whole groups: of 100 bytes, 48 + 48 + 3 are consumed and
  // 99 returned.
  return EncodeWith<V512Bw>(out, data, length);
}

uint32_t DecodeAvx512Bw(unsigned char* out, const unsigned char* text, uint32_t groups) {
  return DecodeWith<V512Bw>(out, text, groups);
}

}  // namespace tarvik::base64_blocks

TARVIK_BASE64_TARGET_END

#endif
