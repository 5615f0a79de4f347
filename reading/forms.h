#pragma once
// Which of the five forms a text is, by its prefix: the link prefixes in any
// case, and also percent-encoded ("thunder%3A%2F%2F"), as a link passed
// through a URL query arrives.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/converter_field.h"
#include "conversion/link_schemes.h"

namespace tarvik::reading {

struct Form {
  ConverterField field = ConverterField::Plain;
  // The length of the prefix as it stands in the text: the scheme's own, or
  // longer when its "://" is percent-encoded.
  size_t prefix_length = 0;
  bool percent_encoded = false;
};

// The form whose prefix `text` starts with, or Plain.
Form FormOf(std::string_view text);

// What the start of a text makes it, found once and handed down: a link's
// form, or for a text of no form, what is said of it.
struct Recognised {
  Form form;
  // With no form: the link field whose scheme name the text starts with,
  // followed by ":", when the rest of the prefix is not whole
  // ("thunder:/QUFo"); else Plain.
  ConverterField broken_prefix = ConverterField::Plain;
  // Whether the text starts like an address (HasScheme): a link that is
  // taken as a plain address (under --from plain) is one, unless its prefix
  // is percent-encoded.
  bool has_scheme = false;
};

Recognised Recognise(std::string_view text);

// The letters that link prefixes begin with, in either case.
inline constexpr std::array<bool, 256> kLinkFirstLetters = [] {
  std::array<bool, 256> letters{};
  for (const ConverterField field : kLinkFields) {
    const auto first = static_cast<unsigned char>(SchemeOf(field).prefix[0]);
    letters[first] = true;
    letters[first & ~0x20u] = true;
  }
  return letters;
}();

// Whether a link prefix begins with the letter `c` (in any case): most text
// is passed over by this one look.
inline bool MayStartLink(char c) {
  return kLinkFirstLetters[static_cast<unsigned char>(c)];
}

// Whether `text` starts with `part`, byte for byte. Prefixes, markers and
// wrappers are short: up to sixteen bytes are compared as two words that may
// overlap, which costs less than a loop or a call.
inline bool StartsWith(std::string_view text, std::string_view part) {
  const size_t size = part.size();
  if (text.size() < size) return false;
  const auto same = [&](auto word, size_t at) {
    decltype(word) other;
    std::memcpy(&word, text.data() + at, sizeof word);
    std::memcpy(&other, part.data() + at, sizeof other);
    return word == other;
  };
  if (size >= 8 && size <= 16) return same(uint64_t{}, 0) && same(uint64_t{}, size - 8);
  if (size >= 4 && size < 8) return same(uint32_t{}, 0) && same(uint32_t{}, size - 4);
  if (size >= 2 && size < 4) return same(uint16_t{}, 0) && same(uint16_t{}, size - 2);
  return text.substr(0, size) == part;
}

// Whether `text` starts with `prefix`, comparing ASCII letters without case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// Whether `text` starts like an address: a URI scheme and ":" ("http:",
// "ed2k:", "magnet:"), but for a drive letter that starts a Windows path
// ("C:\Users\me\links.txt", "D:/links.txt").
bool HasScheme(std::string_view text);

// The value of the hex digit `c`, or -1.
int HexValue(char c);

// Replaces every "%XX" escape in `text` by its byte.
void PercentDecode(std::string& text);

}  // namespace tarvik::reading
