#pragma once
// The vector block loops behind Base64Encode and Base64Decode: base64.cpp
// hands each input to the loop of the chosen path first and finishes what the
// loop leaves with the scalar code. Each loop is compiled for its own
// instruction set (function target attributes, so that nothing else in the
// program is) and may run only where the processor has that set.
//
// Decoding classifies characters by range comparisons: no table indexed by a
// character's value, in memory or in a register; its shuffles only move
// bytes. Encoding looks characters up in a register: a shuffle picks each
// value's offset by the range the value lies in (the AVX-512 VBMI loop
// permutes the whole alphabet by the value); no table in memory is indexed
// by the data.

#include <cstdint>

// The loops need nothing of the 64-bit mode: 32-bit builds have them too.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TARVIK_BASE64_X86 1
#else
#define TARVIK_BASE64_X86 0
#endif

namespace tarvik::base64_blocks {

// Encodes whole groups of three bytes from the start of `data`, as many as
// its blocks can read within the `length` bytes (the AVX-512 loops take all
// whole groups); writes four characters for every three bytes and no zero
// byte. Returns the number of bytes consumed, a multiple of three.
using EncodeBlocks = uint32_t (*)(char* out, const unsigned char* data, uint32_t length);

// What a decoding loop did: the bytes it decoded, and whether it met the
// first character outside the alphabet and decoded the group that holds it
// as far as that group goes (the bytes its characters before the stop
// complete), which ends decoding.
struct Decoded {
  uint32_t bytes;
  bool stopped;
};

// Decodes whole groups from the start of `text`, which has `groups` groups
// of four characters, as far as its blocks can read within them. The SSSE3
// and AVX2 loops leave the whole block that holds the first character
// outside the alphabet, and every block after it, to the caller (`stopped`
// false, three bytes for each group decoded); the AVX-512 loops decode up to
// that character and stop. Reads within the groups only and writes nothing
// at or past out + 3 * groups + 1.
using DecodeBlocks = Decoded (*)(unsigned char* out, const unsigned char* text, uint32_t groups);

#if TARVIK_BASE64_X86
uint32_t EncodeSsse3(char* out, const unsigned char* data, uint32_t length);
Decoded DecodeSsse3(unsigned char* out, const unsigned char* text, uint32_t groups);
uint32_t EncodeAvx2(char* out, const unsigned char* data, uint32_t length);
Decoded DecodeAvx2(unsigned char* out, const unsigned char* text, uint32_t groups);
uint32_t EncodeAvx512Bw(char* out, const unsigned char* data, uint32_t length);
Decoded DecodeAvx512Bw(unsigned char* out, const unsigned char* text, uint32_t groups);
uint32_t EncodeAvx512Vbmi(char* out, const unsigned char* data, uint32_t length);
Decoded DecodeAvx512Vbmi(unsigned char* out, const unsigned char* text, uint32_t groups);
#endif

}  // namespace tarvik::base64_blocks
