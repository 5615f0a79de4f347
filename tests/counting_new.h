#pragma once
// Counts the allocations of the program through the replaceable global
// operator new. Include it in one file of a program only: it defines the
// replacement.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace tarvik::testing {
inline size_t g_allocations = 0;
}  // namespace tarvik::testing

void* operator new(size_t size) {
  ++tarvik::testing::g_allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, size_t /*size*/) noexcept {
  std::free(block);
}
