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

// For storage that grows with the inputs it is kept for, to a few times
// (kKeptPerNeededByte) the longest: tells, at one comparison an input, when
// it may have become far larger than the next input needs, so that only then
// each piece of it is fitted (FitKeptStorage). That is after an input long
// enough to grow storage past the bound always kept, at the first far
// shorter one.
class KeptStorageWatch {
 public:
  // Whether the storage kept from earlier inputs is to be fitted to an input
  // of `input_size` bytes, now that it comes.
  bool Fits(size_t input_size) {
    if (input_size > longest_) {
      longest_ = input_size;
      return false;
    }
    if (longest_ == kShortest || input_size >= longest_ / kKeptPerNeededByte) return false;
    longest_ = input_size > kShortest ? input_size : kShortest;
    return true;
  }

 private:
  // Inputs up to this long grow no storage past the bound always kept.
  static constexpr size_t kShortest = kAlwaysKeptBytes / kKeptPerNeededByte;
  // The longest input since storage was last fitted, or kShortest.
  size_t longest_ = kShortest;
};

}  // namespace tarvik
