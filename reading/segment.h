#pragma once
// Where the file name of an address lies: its last path segment, found by one
// scan of the path that also tells whether a name takes the segment's bytes
// as they are. The scan is a byte loop, or takes many bytes at a time where
// the build and the processor allow (SSE2, AVX2, AVX-512 BW); every way
// finds what the byte loop finds.

#include <cstddef>
#include <string_view>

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

// The ways of scanning, the byte loop first, then by width.
enum class SegmentScan { Bytes, Sse2, Avx2, Avx512Bw };

// Whether this build on this processor can scan by `scan`.
bool CanScan(SegmentScan scan);

// The span, found by `scan`, which CanScan allows.
SegmentSpan FindLastSegment(std::string_view path, SegmentScan scan);

// The span, found by the widest scan that CanScan allows.
SegmentSpan FindLastSegment(std::string_view path);

}  // namespace tarvik::reading
