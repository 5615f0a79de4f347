#pragma once
// Storage that a conversion keeps from one call to the next, so that everyday
// texts convert without allocating: it stays while it is small or near what
// the texts need, and goes back once it is far larger (after a big paste that
// has since been replaced by everyday text).

#include <cstddef>
#include <string>

namespace tarvik {

// Storage up to this size always stays...
inline constexpr size_t kAlwaysKeptBytes = size_t{1} << 20;
// ...and larger storage stays while it is at most this many times the need.
inline constexpr size_t kKeptPerNeededByte = 4;

// Leaves `text` with room for at least `need` bytes. Where its storage is
// far larger than that (above both bounds), it is given back, keeping room
// for `need`; the text's contents are lost then.
inline void FitKeptStorage(std::string& text, size_t need) {
  if (text.capacity() <= kAlwaysKeptBytes || text.capacity() / kKeptPerNeededByte <= need) return;
  std::string fitted;
  fitted.reserve(need);
  text.swap(fitted);
}

}  // namespace tarvik
