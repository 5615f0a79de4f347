// The C runtime's functions that tarvik-cli.exe brings itself, for speed.
// Linked into the program, these definitions take the place of the DLL's.
// Wine's memchr looks at one byte per step (a fifth of the time of a whole
// decode went there, finding the end of each line), and its memmove starts
// and ends each copy with string instructions, slow on the short copies of
// one address each (a tenth). They do what the C standard says of them and
// nothing more. This file is compiled without the recognition of copy loops,
// which would turn the loops below into calls of memcpy.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

using Unaligned32 = uint32_t __attribute__((may_alias, aligned(1)));
using Unaligned16 = uint16_t __attribute__((may_alias, aligned(1)));

__m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
void Store(unsigned char* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Copies `size` bytes (at most 32), all read before any is written, so that
// the ranges may overlap.
void CopyShort(unsigned char* to, const unsigned char* from, size_t size) {
  if (size >= 16) {
    const __m128i head = Load(from);
    const __m128i tail = Load(from + size - 16);
    Store(to, head);
    Store(to + size - 16, tail);
  } else if (size >= 8) {
    const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
    const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + size - 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), head);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + size - 8), tail);
  } else if (size >= 4) {
    const uint32_t head = *reinterpret_cast<const Unaligned32*>(from);
    const uint32_t tail = *reinterpret_cast<const Unaligned32*>(from + size - 4);
    *reinterpret_cast<Unaligned32*>(to) = head;
    *reinterpret_cast<Unaligned32*>(to + size - 4) = tail;
  } else if (size >= 2) {
    const uint16_t head = *reinterpret_cast<const Unaligned16*>(from);
    const uint16_t tail = *reinterpret_cast<const Unaligned16*>(from + size - 2);
    *reinterpret_cast<Unaligned16*>(to) = head;
    *reinterpret_cast<Unaligned16*>(to + size - 2) = tail;
  } else if (size == 1) {
    *to = *from;
  }
}

// Copies `size` bytes, more than 32, in 32-byte steps, each read before it is
// written: forwards where the target starts below the source or past its end,
// else backwards. The last (first) 32 bytes are read before the loop and
// written after it, over the loop's last step.
void CopyLong(unsigned char* to, const unsigned char* from, size_t size) {
  if (reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from) >= size) {
    const __m128i tail0 = Load(from + size - 32);
    const __m128i tail1 = Load(from + size - 16);
    for (size_t at = 0; at < size - 32; at += 32) {
      const __m128i a = Load(from + at);
      const __m128i b = Load(from + at + 16);
      Store(to + at, a);
      Store(to + at + 16, b);
    }
    Store(to + size - 32, tail0);
    Store(to + size - 16, tail1);
  } else {
    const __m128i head0 = Load(from);
    const __m128i head1 = Load(from + 16);
    for (size_t at = size; at > 32; at -= 32) {
      const __m128i a = Load(from + at - 32);
      const __m128i b = Load(from + at - 16);
      Store(to + at - 32, a);
      Store(to + at - 16, b);
    }
    Store(to, head0);
    Store(to + 16, head1);
  }
}

}  // namespace

// Reads aligned 16-byte blocks only: a block that holds a byte of the range
// lies in the range's pages, so nothing past them is touched; bytes of the
// first and last block outside the range are masked off.
extern "C" void* __cdecl memchr(const void* start, int value, size_t size) {
  if (size == 0) return nullptr;
  const auto first = reinterpret_cast<uintptr_t>(start);
  // The range's last byte, without wrapping where it ends the address space.
  const uintptr_t last = first + (size - 1);
  // The first byte that `found` marks in the block at `block`, if in range.
  const auto within = [last](uintptr_t block, unsigned found) -> void* {
    const uintptr_t at = block + static_cast<unsigned>(__builtin_ctz(found));
    return at <= last ? reinterpret_cast<void*>(at) : nullptr;
  };
  const __m128i byte = _mm_set1_epi8(static_cast<char>(value));
  const auto matches = [byte](uintptr_t block) {
    const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, byte)));
  };
  uintptr_t block = first & ~uintptr_t{15};
  const unsigned found = matches(block) & (0xFFFFu << (first - block));
  if (found != 0) return within(block, found);
  const uintptr_t last_block = last & ~uintptr_t{15};
  // Four blocks at a time while the range holds them.
  for (; last_block - block >= 64; block += 64) {
    const unsigned low = matches(block + 16) | matches(block + 32) << 16;
    const unsigned high = matches(block + 48) | matches(block + 64) << 16;
    if ((low | high) != 0) return low != 0 ? within(block + 16, low) : within(block + 48, high);
  }
  while (block != last_block) {
    block += 16;
    if (const unsigned more = matches(block); more != 0) return within(block, more);
  }
  return nullptr;
}

extern "C" void* __cdecl memmove(void* to, const void* from, size_t size) {
  auto* const target = static_cast<unsigned char*>(to);
  const auto* const source = static_cast<const unsigned char*>(from);
  if (size <= 32) {
    CopyShort(target, source, size);
  } else {
    CopyLong(target, source, size);
  }
  return to;
}

extern "C" void* __cdecl memcpy(void* __restrict__ to, const void* __restrict__ from, size_t size) {
  return memmove(to, from, size);
}
