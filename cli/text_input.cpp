#include "cli/text_input.h"

#include <algorithm>
#include <cstring>

namespace tarvik::cli {
namespace {

// The most raw bytes read at a time.
constexpr size_t kLongestRead = 1 << 16;

size_t AppendUtf8(char* out, char32_t code) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | code >> 6);
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | code >> 12);
    out[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | code >> 18);
  out[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

long TextInput::Read(char* buffer, size_t size, std::string& reason) {
  if (encoding_ == Encoding::Unknown) {
    long got = stream_.Read(buffer, size, reason);
    // One byte of a possible mark: the next read says.
    if (got == 1 && (buffer[0] == '\xFF' || buffer[0] == '\xFE')) {
      const long more = stream_.Read(buffer + 1, size - 1, reason);
      if (more < 0) return more;
      got += more;
    }
    if (got >= 2 && buffer[0] == '\xFF' && buffer[1] == '\xFE') {
      encoding_ = Encoding::Utf16Little;
    } else if (got >= 2 && buffer[0] == '\xFE' && buffer[1] == '\xFF') {
      encoding_ = Encoding::Utf16Big;
    } else {
      if (got >= 0) encoding_ = Encoding::Bytes;
      return got;
    }
    raw_.assign(buffer + 2, static_cast<size_t>(got) - 2);
  }
  if (encoding_ == Encoding::Bytes) return stream_.Read(buffer, size, reason);
  for (;;) {
    // What has arrived goes out before anything more is read.
    if (const size_t decoded = Decode(buffer, size, false); decoded > 0)
      return static_cast<long>(decoded);
    const size_t held = raw_.size();
    raw_.resize(held + std::min(kLongestRead, size / 3 * 2));
    const long got = stream_.Read(&raw_[held], raw_.size() - held, reason);
    raw_.resize(held + static_cast<size_t>(std::max(got, 0L)));
    if (got < 0) return got;
    if (got == 0) return static_cast<long>(Decode(buffer, size, true));
  }
}

bool TextInput::ReadsAtPlaces(long long& offset) {
  if (encoding_ == Encoding::Unknown) {
    if (!stream_.Seekable(offset)) return false;
    // The mark is looked for where Read will, without reading past it.
    char start[8];
    // A read that fails here fails again in Read, which tells why.
    std::string reason;
    const long got = stream_.ReadAt(start, sizeof start, offset, reason);
    if (got < 0) return false;
    if (got >= 2 &&
        ((start[0] == '\xFF' && start[1] == '\xFE') || (start[0] == '\xFE' && start[1] == '\xFF')))
      return false;
    encoding_ = Encoding::Bytes;
    return true;
  }
  return encoding_ == Encoding::Bytes && stream_.Seekable(offset);
}

size_t TextInput::Decode(char* out, size_t size, bool at_end) {
  const bool little = encoding_ == Encoding::Utf16Little;
  size_t written = 0;
  size_t at = 0;
  // A unit writes at most six bytes: U+FFFD for a high surrogate left
  // alone, and its own three.
  for (; at + 2 <= raw_.size() && written + 6 <= size; at += 2) {
    const auto first = static_cast<unsigned char>(raw_[at]);
    const auto second = static_cast<unsigned char>(raw_[at + 1]);
    const auto unit = static_cast<char16_t>(little ? second << 8 | first : first << 8 | second);
    if (high_ != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        const char32_t code = 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) +
                              (static_cast<char32_t>(unit) - 0xDC00);
        written += AppendUtf8(out + written, code);
        high_ = 0;
        continue;
      }
      written += AppendUtf8(out + written, kReplacement);
      ++replaced_;
      high_ = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      written += AppendUtf8(out + written, kReplacement);
      ++replaced_;
    } else {
      written += AppendUtf8(out + written, unit);
    }
  }
  raw_.erase(0, at);
  // At the end, a unit cut short or a high surrogate alone is no text.
  if (at_end && raw_.size() < 2 && (high_ != 0 || !raw_.empty()) && written + 3 <= size) {
    written += AppendUtf8(out + written, kReplacement);
    ++replaced_;
    high_ = 0;
    raw_.clear();
  }
  return written;
}

}  // namespace tarvik::cli
