#pragma once
// The vector block loops behind Base64Encode and Base64Decode: base64.cpp
// hands each input to the loops of the chosen path; the scalar code finishes
// what an encoding loop leaves, while a decoding loop decodes everything.
// Each path's loops are compiled for its own instruction set (a target
// region in its file, so that nothing else in the program is) and may run
// only where the processor has that set.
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

// A path's file compiles its loops between these, for its instruction set.
#define TARVIK_BASE64_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define TARVIK_BASE64_TARGET_BEGIN(set) \
  TARVIK_BASE64_PRAGMA(clang attribute push(__attribute__((target(set))), apply_to = function))
#define TARVIK_BASE64_TARGET_END TARVIK_BASE64_PRAGMA(clang attribute pop)
#else
#define TARVIK_BASE64_TARGET_BEGIN(set) \
  TARVIK_BASE64_PRAGMA(GCC push_options) TARVIK_BASE64_PRAGMA(GCC target(set))
#define TARVIK_BASE64_TARGET_END TARVIK_BASE64_PRAGMA(GCC pop_options)
#endif

namespace tarvik::base64_blocks {

// Encodes whole groups of three bytes from the start of `data`, as many as
// its blocks can read within the `length` bytes (the AVX-512 loops take all
// whole groups); writes four characters for every three bytes and no zero
// byte. Returns the number of bytes consumed, a multiple of three.
using EncodeBlocks = uint32_t (*)(char* out, const unsigned char* data, uint32_t length);

// Decodes the `groups` groups of four characters at the start of `text` up
// to the first character outside the alphabet, the bytes that the
// characters before it complete in its group included (see Base64Decode).
// Reads within the groups only and writes nothing at or past
// out + 3 * groups; writes no zero byte. Returns the number of decoded
// bytes.
using DecodeBlocks = uint32_t (*)(unsigned char* out, const unsigned char* text, uint32_t groups);

#if TARVIK_BASE64_X86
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
