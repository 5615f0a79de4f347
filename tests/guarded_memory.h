#pragma once
// Memory whose last byte lies right before a page that may not be touched: a
// read or write past the end faults at once, whatever the width of the access
// (a sanitizer does not look inside one wide vector load, nor inside code
// that it did not instrument). POSIX only: TARVIK_GUARD_PAGES says whether
// the class exists.

#include <cstddef>
#include <cstdlib>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define TARVIK_GUARD_PAGES 1
#else
#define TARVIK_GUARD_PAGES 0
#endif

#if TARVIK_GUARD_PAGES
namespace tarvik::testing {

class GuardedMemory {
 public:
  // Room for `capacity` bytes before the guard page; aborts if the system
  // gives no memory.
  explicit GuardedMemory(size_t capacity)
      : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
        size_((capacity + page_ - 1) / page_ * page_ + page_) {
    void* base = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) std::abort();
    base_ = static_cast<unsigned char*>(base);
    if (mprotect(base_ + size_ - page_, page_, PROT_NONE) != 0) std::abort();
  }
  ~GuardedMemory() { munmap(base_, size_); }
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;

  size_t capacity() const { return size_ - page_; }

  // The last `size` bytes before the guard page; `size` at most capacity().
  unsigned char* Last(size_t size) { return base_ + size_ - page_ - size; }

 private:
  size_t page_;
  size_t size_;
  unsigned char* base_;
};

}  // namespace tarvik::testing
#endif
