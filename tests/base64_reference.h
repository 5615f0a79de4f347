#pragma once
// An independent Base64 encoder and lenient decoder for the tests: bit
// accumulators over the RFC 4648 alphabet, sharing no code with the codec
// under test.

#include <string>
#include <string_view>

namespace tarvik::testing {

// The alphabet, a character's position in it being its value.
inline constexpr std::string_view kReferenceAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline std::string ReferenceBase64(std::string_view bytes) {
  std::string text;
  unsigned long bits = 0;
  int pending = 0;
  for (const char c : bytes) {
    bits = (bits << 8) | static_cast<unsigned char>(c);
    pending += 8;
    while (pending >= 6) {
      pending -= 6;
      text += kReferenceAlphabet[(bits >> pending) & 0x3F];
    }
  }
  if (pending > 0) text += kReferenceAlphabet[(bits << (6 - pending)) & 0x3F];
  while (text.size() % 4 != 0)
    text += '=';
  return text;
}

// The bytes of `text` up to its first character outside the alphabet (or its
// end): every whole byte that the characters before it carry.
inline std::string ReferenceBase64Decode(std::string_view text) {
  std::string bytes;
  unsigned long bits = 0;
  int pending = 0;
  for (const char c : text) {
    const size_t value = kReferenceAlphabet.find(c);
    if (value == std::string_view::npos) break;
    bits = (bits << 6) | value;
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      bytes += static_cast<char>((bits >> pending) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace tarvik::testing
