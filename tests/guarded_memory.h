#pragma once
// Memory whose last byte lies right before a page that may not be touched: a
// read or write past the end faults at once, whatever the width of the access
// (a sanitizer does not look inside one wide vector load, nor inside code
// that it did not instrument). POSIX and Windows: TARVIK_GUARD_PAGES says
// whether the class exists.

#include <cstddef>
#include <cstdlib>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define TARVIK_GUARD_PAGES 1
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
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
      : page_(PageSize()), size_((capacity + page_ - 1) / page_ * page_ + page_) {
#if defined(_WIN32)
    void* base = VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD before = 0;
    if (base == nullptr || !VirtualProtect(static_cast<unsigned char*>(base) + size_ - page_, page_,
                                           PAGE_NOACCESS, &before)) {
      std::abort();
    }
#else
    void* base = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) std::abort();
    if (mprotect(static_cast<unsigned char*>(base) + size_ - page_, page_, PROT_NONE) != 0)
      std::abort();
#endif
    base_ = static_cast<unsigned char*>(base);
  }
  ~GuardedMemory() {
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, size_);
#endif
  }
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;

  size_t capacity() const {
    return size_ - page_;
  }

  // The last `size` bytes before the guard page; `size` at most capacity().
  unsigned char* Last(size_t size) {
    return base_ + size_ - page_ - size;
  }

 private:
  static size_t PageSize() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
  }

  size_t page_;
  size_t size_;
  unsigned char* base_;
};

}  // namespace tarvik::testing
#endif
