// Every codec path that this processor runs against the scalar one, the
// reference: the same text from the same bytes, and the same bytes from the
// same text at every bound short of its end by up to three bytes. Where the
// system has guard pages, input and output end right before one, so that any
// read or write past them faults.

#include <cstdint>
#include <cstring>
#include <vector>

#include "conversion/base64_paths.h"
#include "fuzz/fuzz_check.h"
#include "tests/guarded_memory.h"

namespace {

using tarvik::Base64Path;

constexpr size_t kGuarded = 1 << 16;

// `size` bytes whose end is the end of readable (and writable) memory where
// that can be had, else an exact heap copy.
class Buffer {
 public:
  explicit Buffer(size_t size) : size_(size) {
#if TARVIK_GUARD_PAGES
    static tarvik::testing::GuardedMemory guarded[2] = {tarvik::testing::GuardedMemory(kGuarded),
                                                        tarvik::testing::GuardedMemory(kGuarded)};
    static int next = 0;
    if (size <= kGuarded) {
      data_ = guarded[next].Last(size);
      next = 1 - next;
      return;
    }
#endif
    heap_.resize(size);
    data_ = heap_.data();
  }
  unsigned char* data() {
    return data_;
  }
  size_t size() const {
    return size_;
  }

 private:
  size_t size_;
  std::vector<unsigned char> heap_;
  unsigned char* data_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto length = static_cast<uint32_t>(size);
  const size_t text_size = (size + 2) / 3 * 4;
  std::vector<char> reference_text(text_size + 1);
  const int32_t reference_written =
      tarvik::Base64EncodeOn(Base64Path::Scalar, reference_text.data(), data, length);

  for (const Base64Path path : tarvik::kAllBase64Paths) {
    if (path == Base64Path::Scalar || path > tarvik::Base64BestPath()) continue;
    {
      Buffer bytes(size);
      Buffer text(text_size + 1);
      if (size > 0) std::memcpy(bytes.data(), data, size);
      const int32_t written =
          tarvik::Base64EncodeOn(path, reinterpret_cast<char*>(text.data()), bytes.data(), length);
      FUZZ_CHECK(written == reference_written);
      FUZZ_CHECK(std::memcmp(text.data(), reference_text.data(), text_size + 1) == 0);
    }
    for (uint32_t short_by = 0; short_by < 4 && short_by <= length; ++short_by) {
      const uint32_t bound = length - short_by;
      const size_t room = 3 * (bound / 4) + 1;
      std::vector<unsigned char> reference_bytes(room);
      const int32_t reference_decoded = tarvik::Base64DecodeOn(
          Base64Path::Scalar, reference_bytes.data(), reinterpret_cast<const char*>(data), bound);
      // Only the whole groups within the bound are readable.
      Buffer text(bound / 4 * 4);
      Buffer bytes(room);
      if (text.size() > 0) std::memcpy(text.data(), data, text.size());
      const int32_t decoded = tarvik::Base64DecodeOn(
          path, bytes.data(), reinterpret_cast<const char*>(text.data()), bound);
      FUZZ_CHECK(decoded == reference_decoded);
      FUZZ_CHECK(
          std::memcmp(bytes.data(), reference_bytes.data(), static_cast<size_t>(decoded) + 1) == 0);
    }
  }
  return 0;
}
