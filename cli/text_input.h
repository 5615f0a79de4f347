#pragma once
// The text of an input stream as UTF-8, whatever it was saved in: a stream
// that starts with a UTF-16 byte-order mark (what PowerShell 5's ">" and
// Notepad's "Unicode" write) is read as UTF-16 in its byte order, without the
// mark; any other stream is read as the bytes it holds. The same on every
// platform: the decoding is the program's own.

#include <cstddef>
#include <string>

#include "cli/io.h"

namespace tarvik::cli {

class TextInput {
 public:
  // Reads `stream`, which must outlive this object.
  explicit TextInput(InputStream& stream) : stream_(stream) {}

  // As InputStream::Read: up to `size` bytes of UTF-8 (`size` at least 8),
  // 0 at the end of the input, -1 on error with `reason` set. A read
  // returns what has arrived, as the stream's does.
  long Read(char* buffer, size_t size, std::string& reason);

  // Whether the input is bytes (no UTF-16 mark at its start) in a file that
  // can be read at any place, with in `offset` the place it is read on
  // from: it may then be read with ReadAt, on several threads at once, and
  // Seek says where Read reads on. Reads nothing from the stream itself.
  bool ReadsAtPlaces(long long& offset);
  long ReadAt(char* buffer, size_t size, long long offset, std::string& reason) {
    return stream_.ReadAt(buffer, size, offset, reason);
  }
  bool Seek(long long offset, std::string& reason) { return stream_.Seek(offset, reason); }

  // How many UTF-16 code units that are no text (a surrogate without its
  // other half, a byte left over at the end) were read as U+FFFD.
  size_t replaced() const { return replaced_; }

 private:
  enum class Encoding { Unknown, Bytes, Utf16Little, Utf16Big };

  // Decodes the whole code units of `raw_` into `out` as far as `size`
  // bytes take them, keeping what is left; `at_end` where no more follow.
  size_t Decode(char* out, size_t size, bool at_end);

  InputStream& stream_;
  Encoding encoding_ = Encoding::Unknown;
  std::string raw_;
  // A high surrogate waiting for its low one.
  char16_t high_ = 0;
  size_t replaced_ = 0;
};

}  // namespace tarvik::cli
