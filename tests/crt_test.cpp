// The Windows program's own memchr, memcpy and memmove (cli/crt_win32.cpp)
// against byte loops, at every alignment, on ranges that end right before a
// page that may not be touched.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "tests/guarded_memory.h"

namespace {

using tarvik::testing::GuardedMemory;

// Called through pointers, so that the compiler neither inlines nor
// evaluates them itself.
void* (*volatile find_byte)(const void*, int, size_t) = ::memchr;
void* (*volatile copy_bytes)(void*, const void*, size_t) = ::memcpy;
void* (*volatile move_bytes)(void*, const void*, size_t) = ::memmove;

constexpr size_t kSizes[] = {0,  1,  2,  3,  4,  7,  8,  9,  15, 16, 17,  31,  32,  33,  47,
                             48, 63, 64, 65, 79, 80, 81, 95, 96, 97, 127, 128, 129, 200, 1000};

unsigned char Pattern(size_t i) {
  return static_cast<unsigned char>(i * 7 + 3);
}

TEST(Crt, MemchrFindsTheFirstByteInRangeOnly) {
  GuardedMemory memory(2048);
  for (const size_t size : kSizes) {
    for (size_t offset = 0; offset < 16; ++offset) {
      // `offset` bytes of room after the range: 0 puts its end at the guard.
      unsigned char* const start = memory.Last(size + offset + 16) + 16;
      // Outside the range, right before and after it, the byte looked for.
      std::memset(start - 16, 'x', size + offset + 32 - 16);
      for (size_t i = 0; i < size; ++i)
        start[i] = 'a';
      SCOPED_TRACE(testing::Message() << "size " << size << ", " << offset << " bytes after");
      EXPECT_EQ(find_byte(start, 'x', size), nullptr);
      for (size_t at = 0; at < size; ++at) {
        start[at] = 'x';
        if (at + 1 < size) start[size - 1] = 'x';
        EXPECT_EQ(find_byte(start, 'x', size), start + at) << "at " << at;
        start[at] = 'a';
        start[size - 1] = 'a';
      }
    }
  }
  // The value is taken as an unsigned char.
  unsigned char bytes[] = {1, 0xFF, 2};
  EXPECT_EQ(find_byte(bytes, -1, 3), bytes + 1);
  EXPECT_EQ(find_byte(bytes, 0x102, 3), bytes + 2);
}

TEST(Crt, MemcpyCopiesExactlyTheRange) {
  GuardedMemory from_memory(2048);
  GuardedMemory to_memory(2048);
  for (const size_t size : kSizes) {
    for (size_t offset = 0; offset < 16; ++offset) {
      // The source ends at its guard; the target at its guard less `offset`.
      unsigned char* const from = from_memory.Last(size);
      unsigned char* const to = to_memory.Last(size + offset + 16) + 16;
      for (size_t i = 0; i < size; ++i)
        from[i] = Pattern(i);
      std::memset(to - 16, 0xEE, size + offset + 16);
      EXPECT_EQ(copy_bytes(to, from, size), to);
      for (size_t i = 0; i < size; ++i)
        ASSERT_EQ(to[i], Pattern(i)) << size << ", " << i;
      for (size_t i = 1; i <= 16; ++i)
        ASSERT_EQ(to[-static_cast<ptrdiff_t>(i)], 0xEE);
      for (size_t i = 0; i < offset; ++i)
        ASSERT_EQ(to[size + i], 0xEE);
    }
  }
}

TEST(Crt, MemmoveCopiesOverlappingRangesEitherWay) {
  GuardedMemory memory(4096);
  for (const size_t size : kSizes) {
    for (ptrdiff_t shift = -70; shift <= 70; ++shift) {
      // Both ranges lie in the memory, the higher one ending at its guard.
      const size_t span = size + static_cast<size_t>(shift < 0 ? -shift : shift);
      unsigned char* const base = memory.Last(span + 16) + 16;
      unsigned char* const from = shift < 0 ? base - shift : base;
      unsigned char* const to = from + shift;
      std::memset(base - 16, 0xEE, span + 16);
      for (size_t i = 0; i < size; ++i)
        from[i] = Pattern(i);
      std::vector<unsigned char> expected(base - 16, base + span);
      for (size_t i = 0; i < size; ++i)
        expected[static_cast<size_t>(to - base) + 16 + i] = Pattern(i);
      EXPECT_EQ(move_bytes(to, from, size), to);
      ASSERT_EQ(std::vector<unsigned char>(base - 16, base + span), expected)
          << "size " << size << ", shift " << shift;
    }
  }
}

}  // namespace
