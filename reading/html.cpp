/*
 * Turns HTML character references back into the characters they stand for, as UTF-8. One pass
 * copies the stretches between references whole; at each "&" it tries the named table, then a
 * numeric reference, and failing both keeps the "&". What is written is not scanned again, so
 * "&amp;lt;" gives "&lt;", not "<".
 */
#include "reading/html.h"

#include <algorithm>
#include <utility>

namespace tarvik::reading {
namespace {

// The numeric reference at the start of `rest` (after its "&#"): its code
// and length up to and with the ";", or length 0 when there is none.
std::pair<uint32_t, size_t> NumericReference(std::string_view rest) {
  const bool hex = !rest.empty() && (rest[0] == 'x' || rest[0] == 'X');
  size_t at = hex ? 1 : 0;
  uint32_t code = 0;
  size_t digits = 0;
  // Eight digits hold every code point; more would only overflow.
  while (at < rest.size() && digits < 8) {
    const char c = rest[at];
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (hex && c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (value < 0) break;
    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value);
    ++at;
    ++digits;
  }
  // A ninth digit stands where the ";" must be, so it is refused, even after leading zeros. Zero
  // and the surrogates are refused too, so AppendUtf8 gets only code points that UTF-8 can hold.
  if (digits == 0 || at >= rest.size() || rest[at] != ';' || code == 0 || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return {0, 0};
  }
  return {code, at + 1};
}

}  // namespace

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // The shift binds before the "|": U+00AD gives 0xC0 | 2 = C2, then 0x80 | 0x2D = AD.
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string UnescapeHtml(std::string_view text) {
  std::string out;
  UnescapeHtml(text, out);
  return out;
}

void UnescapeHtml(std::string_view text, std::string& out) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp;", "&"},
      {"lt;", "<"},
      {"gt;", ">"},
      {"quot;", "\""},
      {"apos;", "'"},
      {"nbsp;", " "},
      {"shy;", "\xC2\xAD"},  // soft hyphen
      {"ZeroWidthSpace;", "\xE2\x80\x8B"}};
  // Cleared before `text` is read, so `text` must not be a view into `out`.
  out.clear();
  // Enough for the whole result: no reference is shorter than the bytes it becomes.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      // What lies up to the next reference is copied at once.
      const size_t next = std::min(text.find('&', i), text.size());
      out.append(text.substr(i, next - i));
      // The loop's ++i then lands on the "&", or on the end.
      i = next - 1;
      continue;
    }
    const std::string_view rest = text.substr(i + 1);
    size_t taken = 0;
    for (const auto& [name, c] : kNamed) {
      if (rest.substr(0, name.size()) == name) {
        out += c;
        taken = name.size();
        break;
      }
    }
    if (taken == 0 && !rest.empty() && rest[0] == '#') {
      const auto [code, length] = NumericReference(rest.substr(1));
      if (length > 0) {
        AppendUtf8(out, code);
        // The 1 is for the "#": "&#x26;" has length 4, so 5 are taken behind the "&".
        taken = length + 1;
      }
    }
    if (taken == 0) out += '&';
    i += taken;
  }
}

}  // namespace tarvik::reading
