#pragma once
// The instruction sets that Base64Encode and Base64Decode can run on, and the
// choice among them.
//
// Every path gives byte for byte the results of the scalar one, which is the
// reference and runs everywhere. The vector paths exist in x86-64 builds;
// elsewhere (the 32-bit Windows build included) only the scalar one does.
// The choice is made once, at the first call: the widest path the processor
// and the system support, capped by the environment variable
// TARVIK_CODEC_MAX, whose value is one of the path names below. A value that
// names no path caps at the scalar path; Base64ActivePath tells what was
// chosen.

#include <cstdint>

namespace tarvik {

// In increasing order: each path needs what the one before it needs.
enum class Base64Path : int {
  Scalar,
  Ssse3,       // SSSE3
  Avx2,        // AVX2
  Avx512Bw,    // AVX-512 F and BW
  Avx512Vbmi,  // AVX-512 F, BW and VBMI
};

inline constexpr Base64Path kAllBase64Paths[] = {Base64Path::Scalar, Base64Path::Ssse3,
                                                 Base64Path::Avx2, Base64Path::Avx512Bw,
                                                 Base64Path::Avx512Vbmi};

// "scalar", "ssse3", "avx2", "avx512bw", "avx512vbmi": the values that
// TARVIK_CODEC_MAX takes.
const char* Base64PathName(Base64Path path);

// The widest path that this build has and this processor runs.
Base64Path Base64BestPath();

// The path that Base64Encode and Base64Decode use: Base64BestPath capped by
// TARVIK_CODEC_MAX.
Base64Path Base64ActivePath();

// Base64Encode and Base64Decode on a path of the caller's choice, with the
// same contracts. A path wider than Base64BestPath runs as Base64BestPath.
int32_t Base64EncodeOn(Base64Path path, char* out, const unsigned char* data, uint32_t length);
int32_t Base64DecodeOn(Base64Path path, unsigned char* out, const char* text, uint32_t bound);

}  // namespace tarvik
