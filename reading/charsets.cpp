#include "reading/charsets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvik::reading {
namespace {

// Where the ASCII bytes from `p` on end (at `end` at most). Eight bytes at a
// time: addresses are long runs of ASCII.
const unsigned char* AsciiEnd(const unsigned char* p, const unsigned char* end) {
  for (uint64_t word; end - p >= 8; p += 8) {
    std::memcpy(&word, p, 8);
    if ((word & 0x8080808080808080u) != 0) break;
  }
  while (p < end && *p < 0x80)
    ++p;
  return p;
}

bool AllAscii(std::string_view bytes) {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  return AsciiEnd(begin, begin + bytes.size()) == begin + bytes.size();
}

}  // namespace

bool IsPrintableAscii(std::string_view bytes) {
  const char* const p = bytes.data();
  const size_t size = bytes.size();
  // Blocks taken with no exit before the end, the last one overlapping the
  // block before it.
#if defined(__SSE2__)
  if (size >= 16) {
    // Moved up by 0x60, the bytes 0x20-0x7E become -128 to -34 as signed
    // bytes, and every other byte lies above that.
    const __m128i up = _mm_set1_epi8(0x60);
    const __m128i highest = _mm_set1_epi8(-34);
    __m128i outside = _mm_setzero_si128();
    const auto take = [&](size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      outside = _mm_or_si128(outside, _mm_cmpgt_epi8(_mm_add_epi8(block, up), highest));
    };
    for (size_t at = 0; at + 16 < size; at += 16)
      take(at);
    take(size - 16);
    return _mm_movemask_epi8(outside) == 0;
  }
#endif
  if (size < 8) {
    return std::all_of(p, p + size, [](char c) { return c >= 0x20 && c <= 0x7E; });
  }
  // Eight bytes at a time: a byte below 0x20 borrows into its high bit when
  // 0x20 is taken away, a byte above 0x7E has its high bit set once 1 is
  // added.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  uint64_t high_bits = 0;
  const auto take = [&](size_t at) {
    uint64_t word;
    std::memcpy(&word, p + at, 8);
    high_bits |= ((word - 0x20 * kOnes) & ~word) | (word + kOnes) | word;
  };
  for (size_t at = 0; at + 8 < size; at += 8)
    take(at);
  take(size - 8);
  return (high_bits & 0x80 * kOnes) == 0;
}

namespace {

// Decodes one code point of valid UTF-8 at `at`, moving past it.
uint32_t NextCodePoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  uint32_t code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i)
    code = code << 6 | (byte(at + static_cast<size_t>(i)) & 0x3F);
  at += static_cast<size_t>(length);
  return code;
}

// Scripts whose letters a two-byte UTF-8 sequence can spell. GB2312 text
// often also forms valid two-byte UTF-8 (a lead 0xC2-0xDF and a trail
// 0xA1-0xBF), which spells letters of these scripts at random: telling the
// two apart means judging whether those letters make words.
enum class Script { None, AsciiLetter, Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, Other };

struct ScriptRange {
  uint32_t first;
  uint32_t last;
  Script script;
};

// Letters as names in these scripts use them; everything else that two bytes
// of UTF-8 can spell (symbols, IPA, spacing and combining marks, Coptic, old
// Cyrillic, Latin Extended-B) is rare in a file name.
constexpr ScriptRange kLetters[] = {
    {0x00C0, 0x00D6, Script::Latin},    {0x00D8, 0x00F6, Script::Latin},
    {0x00F8, 0x017F, Script::Latin},    {0x0218, 0x021B, Script::Latin},
    {0x0386, 0x0386, Script::Greek},    {0x0388, 0x03CE, Script::Greek},
    {0x0400, 0x045F, Script::Cyrillic}, {0x0490, 0x0491, Script::Cyrillic},
    {0x0531, 0x0587, Script::Armenian}, {0x05D0, 0x05EA, Script::Hebrew},
    {0x0620, 0x064A, Script::Arabic},
};

Script ScriptOf(uint32_t code) {
  if ((code | 0x20) >= 'a' && (code | 0x20) <= 'z') return Script::AsciiLetter;
  if (code < 0x80) return Script::None;
  // Three- and four-byte sequences: GB2312 text seldom forms them.
  if (code >= 0x800) return Script::Other;
  for (const ScriptRange& range : kLetters) {
    if (code >= range.first && code <= range.last) return range.script;
  }
  return Script::Other;
}

// Case, for the scripts that have it (Armenian, Hebrew and Arabic count as
// lower case throughout).
bool IsUpper(uint32_t code) {
  if (code < 0x80) return code >= 'A' && code <= 'Z';
  if (code >= 0x00C0 && code <= 0x00DE) return true;
  // Latin Extended-A pairs capitals with small letters, in two phases.
  if (code >= 0x0100 && code <= 0x0137) return code % 2 == 0;
  if (code >= 0x0139 && code <= 0x0148) return code % 2 == 1;
  if (code >= 0x014A && code <= 0x0177) return code % 2 == 0;
  if (code >= 0x0178 && code <= 0x017E) return code == 0x0178 || code % 2 == 1;
  if (code >= 0x0386 && code <= 0x03AB) return true;
  if (code >= 0x0400 && code <= 0x042F) return true;
  if (code >= 0x0531 && code <= 0x0556) return true;
  return code == 0x0218 || code == 0x021A || code == 0x0490;
}

// Whether `text` (valid UTF-8) reads as words: every word with letters
// beyond ASCII holds letters of one script (ASCII letters only with Latin
// ones), cased as words are (all small, all capitals, or one capital first)
// and at least two letters long; and some word has
// three letters or more, or the text has characters beyond two bytes. Short
// words prove nothing: two random GB2312 characters spell one as often.
bool ReadsAsWords(std::string_view text) {
  bool convincing = false;
  size_t at = 0;
  while (at < text.size()) {
    // One word: a run of letters.
    Script script = Script::None;
    size_t letters = 0;
    size_t uppers = 0;
    bool foreign = false;
    bool ascii = false;
    bool first_upper = false;
    while (at < text.size()) {
      size_t next = at;
      const uint32_t code = NextCodePoint(text, next);
      const Script s = ScriptOf(code);
      if (s == Script::None || s == Script::Other) {
        if (s == Script::Other && code < 0x800) return false;
        if (s == Script::Other) convincing = true;
        at = next;
        break;
      }
      if (s == Script::AsciiLetter) {
        ascii = true;
      } else {
        if (foreign && script != s) return false;
        foreign = true;
        script = s;
      }
      const bool upper = IsUpper(code);
      if (letters == 0) first_upper = upper;
      uppers += upper ? 1 : 0;
      ++letters;
      at = next;
    }
    if (!foreign) continue;
    // Words mix no ASCII letters into other scripts.
    if (letters < 2 || (ascii && script != Script::Latin)) return false;
    const bool cased = uppers == 0 || uppers == letters || (uppers == 1 && first_upper);
    if (!cased) return false;
    if (letters >= 3) convincing = true;
  }
  return convincing;
}

// Whether GB18030 bytes keep to GB2312, the charset of everyday Chinese
// names: two-byte characters with both bytes in 0xA1-0xFE.
bool WithinGb2312(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) continue;
    if (i + 1 >= bytes.size()) return false;
    const auto trail = static_cast<unsigned char>(bytes[++i]);
    if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return false;
  }
  return true;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  for (p = AsciiEnd(p, end); p < end; p = AsciiEnd(p, end)) {
    int length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (*p >= 0xC2 && *p <= 0xDF) {
      length = 2;
    } else if (*p >= 0xE0 && *p <= 0xEF) {
      length = 3;
      if (*p == 0xE0) low = 0xA0;   // overlong
      if (*p == 0xED) high = 0x9F;  // surrogates
    } else if (*p >= 0xF0 && *p <= 0xF4) {
      length = 4;
      if (*p == 0xF0) low = 0x90;   // overlong
      if (*p == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    if (end - p < length || p[1] < low || p[1] > high) return false;
    for (int i = 2; i < length; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += length;
  }
  return true;
}

Detected DetectCharset(std::string_view bytes, Charsets& charsets, std::string& gb_text,
                       Converted& conversion) {
  conversion = Converted::Done;
  if (AllAscii(bytes)) return Detected::Ascii;
  const bool utf8 = IsValidUtf8(bytes);
  if (utf8 && ReadsAsWords(bytes)) return Detected::Utf8;
  conversion = charsets.Gb18030ToUtf8(bytes, gb_text);
  const bool gb = conversion == Converted::Done;
  if (gb && (!utf8 || WithinGb2312(bytes))) return Detected::Gb18030;
  if (utf8) {
    conversion = Converted::Done;
    return Detected::Utf8;
  }
  return gb ? Detected::Gb18030 : Detected::Unknown;
}

}  // namespace tarvik::reading
