#pragma once
// The instruction sets that Base64Encode and Base64Decode can run on, and the
// choice among them.
//
// Every path gives byte for byte the results of the scalar one, which is the
// reference and runs everywhere. The vector paths exist in x86 builds, 32-bit
// and 64-bit; elsewhere only the scalar one does. The choice is made at the
// first call: the widest path the processor and the system support. Tests
// and benchmarks that compare the paths cap it with Base64CapPath; nothing
// else changes it, and the library reads no environment.

#include <cstdint>
#include <optional>
#include <string_view>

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

// "scalar", "ssse3", "avx2", "avx512bw", "avx512vbmi".
const char* Base64PathName(Base64Path path);

// The path whose Base64PathName is `name`, if any.
std::optional<Base64Path> Base64PathNamed(std::string_view name);

// The widest path that this build has and this processor runs.
Base64Path Base64BestPath();

// The path that Base64Encode and Base64Decode use: Base64BestPath, or the
// narrower cap last given to Base64CapPath.
Base64Path Base64ActivePath();

// From now on Base64Encode and Base64Decode run on the narrower of `cap` and
// Base64BestPath. Calls already running finish on the path they took.
void Base64CapPath(Base64Path cap);

// Base64Encode and Base64Decode on a path of the caller's choice, with the
// same contracts. A path wider than Base64BestPath runs as Base64BestPath.
int32_t Base64EncodeOn(Base64Path path, char* out, const unsigned char* data, uint32_t length);
int32_t Base64DecodeOn(Base64Path path, unsigned char* out, const char* text, uint32_t bound);

}  // namespace tarvik
