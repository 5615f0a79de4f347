/*
 * Detects once which vector instructions the processor offers and keeps the level in force in one
 * atomic that the scans read. It stays at -1 until a first reader or a cap sets it, and never
 * holds a level above the detected best.
 */
#include "reading/vector_level.h"

namespace tarvik::reading {
namespace {

VectorLevel DetectBestLevel() {
#if defined(__SSE2__)
  VectorLevel level = VectorLevel::Sse2;
#else
  VectorLevel level = VectorLevel::Bytes;
#endif
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  // These checks include the system's support for the wider registers.
  __builtin_cpu_init();
  // Run from narrow to wide, as each check that holds overwrites the level.
  if (__builtin_cpu_supports("sse2")) level = VectorLevel::Sse2;
  if (__builtin_cpu_supports("avx2")) level = VectorLevel::Avx2;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
    level = VectorLevel::Avx512Bw;
#endif
  return level;
}

}  // namespace

VectorLevel BestVectorLevel() {
  static const VectorLevel best = DetectBestLevel();
  return best;
}

VectorLevel detail::DecideVectorLevel() {
  int expected = -1;
  // A cap given meanwhile stays.
  g_vector_level.compare_exchange_strong(expected, static_cast<int>(BestVectorLevel()),
                                         std::memory_order_relaxed);
  // Loaded again, as a cap may have won the exchange.
  return static_cast<VectorLevel>(g_vector_level.load(std::memory_order_relaxed));
}

void CapVectorLevel(VectorLevel cap) {
  detail::g_vector_level.store(static_cast<int>(UsableVectorLevel(cap)), std::memory_order_relaxed);
}

}  // namespace tarvik::reading
