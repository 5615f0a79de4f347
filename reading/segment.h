#pragma once
// Where the file name of an address lies: its last path segment, found by one
// scan of the path that also tells whether a name takes the segment's bytes
// as they are. The scan is a byte loop, or takes many bytes at a time where
// the build and the processor allow (SSE2, AVX2, AVX-512 BW); every way
// finds what the byte loop finds. It runs the widest way of this build no
// wider than ActiveVectorLevel, or than a level named (tests compare them);
// a level wider than BestVectorLevel runs as BestVectorLevel.

#include <cstddef>
#include <string_view>

#include "reading/vector_level.h"

namespace tarvik::reading {

// Where the last path segment of an address lies in `path`, what follows its
// "://": it ends at the first "?" or "#" (or the end of `path`), and starts
// after the last "/" before that (`start` is 0 where there is none).
struct SegmentSpan {
  size_t start = 0;
  size_t end = 0;
  // Whether a file name takes the bytes from `start` to `end` as they are:
  // printable ASCII, no "%" and none of the characters that Windows forbids.
  bool as_is = false;

  bool operator==(const SegmentSpan& other) const {
    return start == other.start && end == other.end && as_is == other.as_is;
  }
};

// The printable ASCII that a file name does not take as it is: an escape's
// "%" and what Windows forbids, but for the "/" and "?" that end a segment.
inline constexpr std::string_view kNotTakenAsIs = "%\\<>:\"|*";

// The span, found by the widest way no wider than `level`.
SegmentSpan FindLastSegment(std::string_view path, VectorLevel level);

// The span, found by the widest way no wider than ActiveVectorLevel.
SegmentSpan FindLastSegment(std::string_view path);

}  // namespace tarvik::reading
