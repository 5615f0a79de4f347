// The least work a line filter does: reads standard input, finds each line
// and copies it to standard output, in the same 64 KiB reads and writes as
// tarvik-cli. What tarvik-cli takes beyond this is the conversion itself.

#include <unistd.h>

#include <cstring>
#include <memory>

int main() {
  constexpr size_t kSize = 1 << 16;
  const std::unique_ptr<char[]> in(new char[kSize]);
  const std::unique_ptr<char[]> out(new char[2 * kSize]);
  size_t filled = 0;
  size_t used = 0;
  for (;;) {
    const ssize_t got = read(0, in.get() + filled, kSize - filled);
    if (got <= 0) break;
    const size_t end = filled + static_cast<size_t>(got);
    size_t start = 0;
    while (const void* found = std::memchr(in.get() + start, '\n', end - start)) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(found) - in.get()) - start;
      std::memcpy(out.get() + used, in.get() + start, length);
      used += length;
      out[used++] = '\n';
      start += length + 1;
      if (used >= kSize) {
        if (write(1, out.get(), used) != static_cast<ssize_t>(used)) return 1;
        used = 0;
      }
    }
    filled = end - start;
    std::memmove(in.get(), in.get() + start, filled);
  }
  return write(1, out.get(), used) == static_cast<ssize_t>(used) ? 0 : 1;
}
