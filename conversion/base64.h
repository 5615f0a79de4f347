#pragma once
// Base64 as used inside the download links: RFC 4648 section 4, the standard
// alphabet, "=" padding, no line breaks.
//
// Base64Encode and Base64Decode work on buffers that the caller owns and
// sizes, keep no state, allocate nothing and never fail. Each leaves a zero
// byte right behind what it wrote, so the output can be used as a
// zero-terminated text. They use the widest vector instructions the processor
// has (see conversion/base64_paths.h) and give the same results on every
// processor. The two Append functions do the same on texts of any length,
// growing a string.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

// Encodes `length` bytes of `data`; every byte value is data, the zero byte
// included. `out` needs room for 4 * ceil(length / 3) + 1 bytes. Reads no byte
// of `data` past `length`.
// Returns the number of characters written before the zero byte:
// 4 * ceil(length / 3), and 0 for an empty input.
int32_t Base64Encode(char* out, const unsigned char* data, uint32_t length);

// Decodes `text` up to its first character outside the 64-character alphabet
// (the zero byte, "=", a blank, any byte 0x80-0xFF, ...), delivering the bytes
// decoded before it; a stop character is the end of the data, never an error.
// At most floor(bound / 4) groups of four characters are examined, and no
// character at or beyond position 4 * floor(bound / 4) is read; whole groups may
// be read at once, so `text` must have that many readable bytes.
// `out` needs room for 3 * floor(bound / 4) + 1 bytes; bytes behind the zero
// byte, within that room, may be overwritten.
// Returns the number of decoded bytes (never negative); out[result] is zero.
int32_t Base64Decode(unsigned char* out, const char* text, uint32_t bound);

// Base64Encode for an input of any length, taken in pieces of
// kBase64EncodePiece bytes (whole groups, whose texts join into the text of
// the whole). Same room (4 * ceil(length / 3) + 1 bytes) and result.
size_t Base64EncodeAny(char* out, const unsigned char* data, size_t length);

// Base64Decode for a bound of any size, taken in pieces of
// kBase64DecodePiece characters (whole groups) while each decodes whole.
// Same room (3 * floor(bound / 4) + 1 bytes), reads and result; out[result]
// is zero.
size_t Base64DecodeAny(unsigned char* out, const char* text, size_t bound);

inline constexpr size_t kBase64EncodePiece = 3 << 20;
inline constexpr size_t kBase64DecodePiece = 4 << 20;

// Appends the Base64 text of `bytes` to `out`, padded. Any length.
void AppendBase64Encoded(std::string& out, std::string_view bytes);

// Appends the bytes that the Base64 text `text` stands for, decoded as links
// are: up to its first character outside the alphabet, its end counting as
// one. Reads nothing outside `text`. Any length.
void AppendBase64Decoded(std::string& out, std::string_view text);

// The value (0 to 63) of an alphabet character, or -1 for a stop character.
inline int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 0x41;
  if (c >= 'a' && c <= 'z') return c - 0x47;
  if (c >= '0' && c <= '9') return c + 4;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace tarvik
