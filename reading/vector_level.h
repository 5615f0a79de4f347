#pragma once
// The widths of vector code that reading's scans choose among, and the one
// choice of them for the whole library: the widest level that the processor
// and the system support, decided at the first call. Each scan runs the
// widest of its own ways that is no wider than that level; which levels a
// scan has a way for, in which builds, is the scan's own. Every way gives
// the results of the byte loop. Tests and benchmarks that compare the ways
// cap the level with CapVectorLevel; nothing else changes it, and the
// library reads no environment.

#include <atomic>

namespace tarvik::reading {

// In increasing order: each level needs what the one before it needs.
enum class VectorLevel : int {
  Bytes,     // no vector code: a byte at a time
  Sse2,      // SSE2
  Avx2,      // AVX2
  Avx512Bw,  // AVX-512 F and BW
};

inline constexpr VectorLevel kAllVectorLevels[] = {VectorLevel::Bytes, VectorLevel::Sse2,
                                                   VectorLevel::Avx2, VectorLevel::Avx512Bw};

// The widest level that this processor and its system support: x86 only,
// and SSE2 at least where the build assumes it.
VectorLevel BestVectorLevel();

namespace detail {
// The level that ActiveVectorLevel gives, -1 until it is decided.
inline std::atomic<int> g_vector_level{-1};
VectorLevel DecideVectorLevel();
}  // namespace detail

// The level that the scans use: BestVectorLevel, or the narrower cap last
// given to CapVectorLevel. Inline, as the scans ask once per call: a relaxed
// load costs a plain move on x86.
inline VectorLevel ActiveVectorLevel() {
  const int level = detail::g_vector_level.load(std::memory_order_relaxed);
  return level >= 0 ? static_cast<VectorLevel>(level) : detail::DecideVectorLevel();
}

// The narrower of `level` and BestVectorLevel: what a scan asked for
// `level` may run.
inline VectorLevel UsableVectorLevel(VectorLevel level) {
  return level < BestVectorLevel() ? level : BestVectorLevel();
}

// From now on the scans run at the narrower of `cap` and BestVectorLevel.
// Calls already running finish at the level they took.
void CapVectorLevel(VectorLevel cap);

}  // namespace tarvik::reading
