#pragma once
// An independent Base64 encoder for the tests: a bit accumulator over the
// RFC 4648 alphabet, sharing no code with the codec under test.

#include <string>
#include <string_view>

namespace tarvik::testing {

inline std::string ReferenceBase64(std::string_view bytes) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  unsigned long bits = 0;
  int pending = 0;
  for (const char c : bytes) {
    bits = (bits << 8) | static_cast<unsigned char>(c);
    pending += 8;
    while (pending >= 6) {
      pending -= 6;
      text += kAlphabet[(bits >> pending) & 0x3F];
    }
  }
  if (pending > 0) text += kAlphabet[(bits << (6 - pending)) & 0x3F];
  while (text.size() % 4 != 0)
    text += '=';
  return text;
}

}  // namespace tarvik::testing
