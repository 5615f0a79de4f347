#pragma once
// The bytes of a text that belong to a class, 64 at a time, for the looks
// that pass over most of a page: bit i of a mask stands for byte `at + i` of
// `text` (`at` at most its size), and bits past the text's end are 0. A class
// may look at the bytes after one; it reads nothing past the text's end.
//
// Every path gives the masks of the bytewise one, the reference, which runs
// everywhere; SSE2 in builds for processors that have it, AVX-512 BW in
// 64-bit x86 builds where the processor has it. There is no AVX2 path: that
// level runs the SSE2 one. The path is the widest no wider than
// ActiveVectorLevel unless a level is named (tests compare them); a level
// wider than BestVectorLevel runs as BestVectorLevel.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reading/vector_level.h"

namespace tarvik::reading {

// The bytes of the Base64 alphabet: A-Z, a-z, 0-9, "+" and "/".
uint64_t Base64Bytes(std::string_view text, size_t at);
uint64_t Base64Bytes(std::string_view text, size_t at, VectorLevel level);

// The bytes where a link's separator may start: ":", "%3" (of "%3A"), "\u"
// (of "\u003a", in either case), the full-width colon, and "&", which may
// start a character reference that writes any of them.
uint64_t SeparatorStarts(std::string_view text, size_t at);
uint64_t SeparatorStarts(std::string_view text, size_t at, VectorLevel level);

// Both masks, from one read of the bytes.
struct ByteMasks {
  uint64_t base64 = 0;
  uint64_t separators = 0;
};
ByteMasks BothMasks(std::string_view text, size_t at);
ByteMasks BothMasks(std::string_view text, size_t at, VectorLevel level);

}  // namespace tarvik::reading
