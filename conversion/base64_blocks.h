#pragma once
// The vector block loops behind Base64Encode and Base64Decode: base64.cpp
// hands each input to the loop of the chosen path first and finishes what the
// loop leaves with the scalar code. Each loop is compiled for its own
// instruction set (function target attributes, so that nothing else in the
// program is) and may run only where the processor has that set.
//
// Decoding classifies characters by range comparisons: no table indexed by a
// character's value, in memory or in a register. Shuffles only move bits.

#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#define TARVIK_BASE64_X86_64 1
#else
#define TARVIK_BASE64_X86_64 0
#endif

namespace tarvik::base64_blocks {

// Encodes whole groups of three bytes from the start of `data`, as many as
// its blocks can read within the `length` bytes (the AVX-512 loops take all
// whole groups); writes four characters for every three bytes and no zero
// byte. Returns the number of bytes consumed, a multiple of three.
using EncodeBlocks = uint32_t (*)(char* out, const unsigned char* data, uint32_t length);

// Decodes whole groups from the start of `text`, which has `groups` groups
// of four characters, as far as its blocks can read within them, and never
// the group that holds the first character outside the alphabet: that group
// and all after it are left to the caller (the SSSE3 and AVX2 loops leave the
// whole block that holds it; the AVX-512 loops decode the groups before it).
// Reads within the groups only and writes nothing at or past
// out + 3 * groups + 1. Returns the number of groups decoded, three bytes
// each.
using DecodeBlocks = uint32_t (*)(unsigned char* out, const unsigned char* text, uint32_t groups);

#if TARVIK_BASE64_X86_64
uint32_t EncodeSsse3(char* out, const unsigned char* data, uint32_t length);
uint32_t DecodeSsse3(unsigned char* out, const unsigned char* text, uint32_t groups);
uint32_t EncodeAvx2(char* out, const unsigned char* data, uint32_t length);
uint32_t DecodeAvx2(unsigned char* out, const unsigned char* text, uint32_t groups);
uint32_t EncodeAvx512Bw(char* out, const unsigned char* data, uint32_t length);
uint32_t DecodeAvx512Bw(unsigned char* out, const unsigned char* text, uint32_t groups);
uint32_t EncodeAvx512Vbmi(char* out, const unsigned char* data, uint32_t length);
uint32_t DecodeAvx512Vbmi(unsigned char* out, const unsigned char* text, uint32_t groups);
#endif

}  // namespace tarvik::base64_blocks
