#include "reading/characters.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tarvik::reading {
namespace {

struct Range {
  char32_t first;
  char32_t last;
  Hidden kind;
};

// Sorted by code point: the format characters (general category Cf) and the
// line and paragraph separators, the direction controls among them marked.
constexpr Range kHiddenRanges[] = {
    {0x00AD, 0x00AD, Hidden::Invisible},  // soft hyphen
    {0x0600, 0x0605, Hidden::Invisible},  // Arabic number signs
    {0x061C, 0x061C, Hidden::Direction},  // Arabic letter mark
    {0x06DD, 0x06DD, Hidden::Invisible},   {0x070F, 0x070F, Hidden::Invisible},
    {0x0890, 0x0891, Hidden::Invisible},   {0x08E2, 0x08E2, Hidden::Invisible},
    {0x180E, 0x180E, Hidden::Invisible},  // Mongolian vowel separator
    {0x200B, 0x200D, Hidden::Invisible},  // zero-width space, non-joiner, joiner
    {0x200E, 0x200F, Hidden::Direction},  // left-to-right and right-to-left marks
    {0x2028, 0x2029, Hidden::Invisible},  // line and paragraph separators
    {0x202A, 0x202E, Hidden::Direction},  // embeddings and overrides
    {0x2060, 0x2064, Hidden::Invisible},  // word joiner, invisible operators
    {0x2066, 0x2069, Hidden::Direction},  // isolates
    {0x206A, 0x206F, Hidden::Invisible},  // deprecated format characters
    {0xFEFF, 0xFEFF, Hidden::Invisible},  // zero-width no-break space (byte-order mark)
    {0xFFF9, 0xFFFB, Hidden::Invisible},  // interlinear annotation
    {0x110BD, 0x110BD, Hidden::Invisible}, {0x110CD, 0x110CD, Hidden::Invisible},
    {0x13430, 0x1343F, Hidden::Invisible},  // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3, Hidden::Invisible},  // shorthand format controls
    {0x1D173, 0x1D17A, Hidden::Invisible},  // musical symbol format controls
    {0xE0001, 0xE0001, Hidden::Invisible},  // language tag
    {0xE0020, 0xE007F, Hidden::Invisible},  // tag characters
};

// The code point of the UTF-8 sequence at `text[at]` and its length; length
// 0 where no well-formed sequence starts there.
char32_t DecodeAt(std::string_view text, size_t at, size_t& size) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  size = 0;
  size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    size = 1;
    return lead;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  size = length;
  return code;
}

}  // namespace

Hidden HiddenKindOf(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return Hidden::Control;
  if (c < 0xAD) return Hidden::None;
  const Range* const end = std::end(kHiddenRanges);
  const Range* const range =
      std::lower_bound(std::begin(kHiddenRanges), end, c,
                       [](const Range& r, char32_t code) { return r.last < code; });
  return range != end && range->first <= c ? range->kind : Hidden::None;
}

HiddenCharacter FindHidden(std::string_view text, size_t from) {
  for (size_t at = from; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // Printable ASCII, most of any address, needs no decode.
    if (lead >= 0x20 && lead < 0x7F) {
      ++at;
      continue;
    }
    size_t size = 0;
    const char32_t code = DecodeAt(text, at, size);
    if (size == 0) {
      ++at;
      continue;
    }
    if (const Hidden kind = HiddenKindOf(code); kind != Hidden::None) return {kind, code, at, size};
    at += size;
  }
  return {Hidden::None, 0, text.size(), 0};
}

}  // namespace tarvik::reading
