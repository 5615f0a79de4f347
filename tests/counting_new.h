#pragma once
// Counts the allocations of the program, and the bytes they hold, through the
// replaceable global operator new. Include it in one file of a program only:
// it defines the replacement.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarvik::testing {
// Atomic, for programs that allocate on several threads.
inline std::atomic<size_t> g_allocations{0};
// The bytes asked for by the allocations not yet freed.
inline std::atomic<size_t> g_live_bytes{0};
// Each block starts with its size, in a header that keeps the block aligned.
inline constexpr size_t kBlockHeader = alignof(std::max_align_t);
}  // namespace tarvik::testing

// Not inlined: the compiler would then see free() given what operator new
// returned, and a header before the block, and warn of both.
[[gnu::noinline]] void* operator new(size_t size) {
  using namespace tarvik::testing;
  ++g_allocations;
  if (auto* block = static_cast<unsigned char*>(std::malloc(kBlockHeader + size))) {
    std::memcpy(block, &size, sizeof size);
    g_live_bytes += size;
    return block + kBlockHeader;
  }
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept {
  using namespace tarvik::testing;
  if (block == nullptr) return;
  unsigned char* const start = static_cast<unsigned char*>(block) - kBlockHeader;
  size_t size;
  std::memcpy(&size, start, sizeof size);
  g_live_bytes -= size;
  std::free(start);
}
void operator delete(void* block, size_t /*size*/) noexcept {
  operator delete(block);
}
