// The SSSE3 block loops: twelve bytes to sixteen characters and back, in the
// shape of base64_kernel.h with its 128-bit register type.

#include "conversion/base64_blocks.h"

#if TARVIK_BASE64_X86

#include <immintrin.h>

TARVIK_BASE64_TARGET_BEGIN("ssse3")

#include "conversion/base64_kernel.h"

namespace tarvik::base64_blocks {

uint32_t EncodeSsse3(char* out, const unsigned char* data, uint32_t length) {
  return EncodeWith<V128>(out, data, length);
}

uint32_t DecodeSsse3(unsigned char* out, const unsigned char* text, uint32_t groups) {
  return DecodeWith<V128>(out, text, groups);
}

}  // namespace tarvik::base64_blocks

TARVIK_BASE64_TARGET_END

#endif
