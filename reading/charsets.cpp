#include "reading/charsets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "reading/ascii_range.h"
#include "reading/forms.h"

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
  return AllBytesWithin<0x20, 0x7E>(bytes);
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
enum class Script {
  None,
  AsciiLetter,
  Latin,
  Greek,
  Cyrillic,
  Armenian,
  Hebrew,
  Arabic,
  Symbol,  // the signs of Latin-1 that names use beside letters and digits: ° µ © ×
  Other,
};

struct ScriptRange {
  uint32_t first;
  uint32_t last;
  Script script;
};

// Letters as names in these scripts use them, and the Latin-1 signs;
// everything else that two bytes of UTF-8 can spell (IPA, spacing and
// combining marks, Coptic, old Cyrillic, Latin Extended-B) is rare in a file
// name.
constexpr ScriptRange kLetters[] = {
    {0x00A1, 0x00BF, Script::Symbol},   {0x00C0, 0x00D6, Script::Latin},
    {0x00D7, 0x00D7, Script::Symbol},   {0x00D8, 0x00F6, Script::Latin},
    {0x00F7, 0x00F7, Script::Symbol},   {0x00F8, 0x017F, Script::Latin},
    {0x0218, 0x021B, Script::Latin},    {0x0386, 0x0386, Script::Greek},
    {0x0388, 0x03CE, Script::Greek},    {0x0400, 0x045F, Script::Cyrillic},
    {0x0490, 0x0491, Script::Cyrillic}, {0x0531, 0x0587, Script::Armenian},
    {0x05D0, 0x05EA, Script::Hebrew},   {0x0620, 0x064A, Script::Arabic},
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

// What the letters that two-byte UTF-8 sequences spell make of a text.
enum class Letters {
  None,        // no letters beyond ASCII
  Words,       // words of one script each, cased as words are, one of three letters or more
  ShortWords,  // such words, but none longer than two letters: two random GB2312
               // characters spell one as often
  Salad,       // anything else
};

// Judges the words of `text` (valid UTF-8) that hold letters beyond ASCII:
// one script each (ASCII letters only with Latin ones), all small, all
// capitals or one capital first, at least two letters long.
Letters LettersOf(std::string_view text) {
  bool convincing = false;
  bool any = false;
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
      if (s == Script::None || s == Script::Other || s == Script::Symbol) {
        if (s == Script::Other && code < 0x800) return Letters::Salad;
        at = next;
        break;
      }
      if (s == Script::AsciiLetter) {
        ascii = true;
      } else {
        if (foreign && script != s) return Letters::Salad;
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
    any = true;
    // Words mix no ASCII letters into other scripts.
    if (letters < 2 || (ascii && script != Script::Latin)) return Letters::Salad;
    const bool cased = uppers == 0 || uppers == letters || (uppers == 1 && first_upper);
    if (!cased) return Letters::Salad;
    if (letters >= 3) convincing = true;
  }
  if (!any) return Letters::None;
  return convincing ? Letters::Words : Letters::ShortWords;
}

// What a reading costs, character by character: the less common a character
// is in its charset, the less plausible the reading. The classes come from
// each charset's own standard (its levels and blocks), not from counts.
constexpr int kCommon = 0;    // GB2312 level 1, Big5's frequent block, kana, JIS level 1, Hangul
constexpr int kUncommon = 2;  // the other ideographs of a standard, its extensions
constexpr int kRare = 5;      // symbols, half-width kana, the rows of other scripts
constexpr int kInvalid = -1;  // not a character of the charset as every platform reads it
// Marks the cost of a letter of Latin, Greek or Cyrillic beyond ASCII in an
// East Asian charset's rows for them. Alone such a letter is as unlikely a
// reading as any rare character, but where the reading's letters make
// words, as LettersOf judges them, the bytes are that script's text in the
// charset ("Привет" in GBK's Cyrillic row): their cost is taken back.
constexpr int kLetter = 1 << 8;
// Marks the cost of kana in a Korean charset's rows for them: Japanese
// written in it, where the reading holds no Hangul.
constexpr int kKoreanKana = 1 << 9;
constexpr int kMarks = kLetter | kKoreanKana;

// A reading of bytes as one charset: what its characters cost, and how many
// of them lie beyond ASCII.
struct Judged {
  int cost = 0;
  // The parts of `cost` that characters marked kLetter and kKoreanKana
  // make.
  int letter_cost = 0;
  int kana_cost = 0;
  int characters = 0;
  bool kana = false;
  bool hangul = false;
  // UTF-8 only: whether the reading is convincing whatever others make of
  // the bytes.
  bool convincing = false;
};

// The cost of one character of a JIS X 0208 row (1-94), as EUC-JP and
// Shift_JIS both place them.
int JisRowCost(int row) {
  if (row == 1 || row == 3) return kCommon;      // punctuation, full-width digits and letters
  if (row == 4 || row == 5) return kCommon;      // hiragana, katakana
  if (row >= 16 && row <= 47) return kCommon;    // level 1 kanji
  if (row >= 48 && row <= 84) return kUncommon;  // level 2 kanji
  if (row == 2 || row == 13 || (row >= 89 && row <= 92)) return kUncommon;  // signs, vendor rows
  if (row == 6 || row == 7) return kRare | kLetter;                         // Greek, Cyrillic
  if (row == 8) return kRare;                                               // box drawing
  return kInvalid;
}

// Each function below reads one character of its charset at `p` (before
// `end`; the first byte is above 0x7F), sets `length`, and returns its cost
// or kInvalid.

// GB18030: GB2312 sits in 0xA1-0xF7 lead bytes with trail bytes 0xA1-0xFE;
// GBK adds trail bytes 0x40-0xA0 and lead bytes 0x81-0xA0; four-byte codes
// carry the rest of Unicode.
int Gb18030Cost(const unsigned char* p, const unsigned char* end, size_t& length) {
  length = 1;
  if (p[0] == 0x80) return kRare;  // the euro sign, as GBK reads it
  if (p[0] == 0xFF || end - p < 2) return kInvalid;
  const unsigned lead = p[0];
  const unsigned trail = p[1];
  if (trail >= 0x30 && trail <= 0x39) {
    length = 4;
    return end - p < 4 ? kInvalid : kRare;
  }
  length = 2;
  if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return kInvalid;
  // GBK put the katakana prolonged sound mark beside GB2312's kana.
  if (lead == 0xA9 && trail == 0x60) return kCommon;
  if (lead < 0xA1) return kUncommon;
  if (trail < 0xA1) return lead <= 0xA9 ? kRare : kUncommon;
  if (lead == 0xA8 && trail <= 0xBA) return kCommon;  // pinyin: Latin letters with tones
  const bool greek = lead == 0xA6 && (trail <= 0xB8 || (trail >= 0xC1 && trail <= 0xD8));
  const bool cyrillic = lead == 0xA7 && (trail <= 0xC1 || (trail >= 0xD1 && trail <= 0xF1));
  if (greek || cyrillic || (lead == 0xA8 && trail <= 0xC0)) return kRare | kLetter;
  if (lead == 0xA1 || lead == 0xA3) return kCommon;    // punctuation, full-width ASCII
  if (lead == 0xA4 || lead == 0xA5) return kCommon;    // kana: GB2312 has JIS X 0208's rows
  if (lead == 0xA2) return kUncommon;                  // numbers
  if (lead >= 0xB0 && lead <= 0xD7) return kCommon;    // level 1
  if (lead >= 0xD8 && lead <= 0xF7) return kUncommon;  // level 2
  return kRare;
}

// Big5 as Windows code page 950 has it: lead bytes 0xA1-0xF9, trail bytes
// 0x40-0x7E and 0xA1-0xFE; the frequently used characters are 0xA440-0xC67E.
int Big5Cost(const unsigned char* p, const unsigned char* end, size_t& length) {
  length = 2;
  if (end - p < 2) return kInvalid;
  const unsigned lead = p[0];
  const unsigned trail = p[1];
  if (lead < 0xA1 || lead > 0xF9) return kInvalid;
  if (trail < 0x40 || (trail > 0x7E && trail < 0xA1) || trail == 0xFF) return kInvalid;
  if (lead == 0xA1) return kCommon;                                                // punctuation
  if (lead == 0xA3 && trail >= 0x44 && trail <= 0x73) return kUncommon | kLetter;  // Greek
  if (lead <= 0xA3) return kUncommon;
  if (lead < 0xC6 || (lead == 0xC6 && trail <= 0x7E)) return kCommon;
  if (lead <= 0xC8) return kInvalid;  // not characters in code page 950
  if (lead == 0xF9 && trail >= 0xD6) return kRare;
  return kUncommon;
}

// Shift_JIS as Windows code page 932 has it: half-width katakana in single
// bytes 0xA1-0xDF, JIS X 0208 in two bytes (two rows per lead byte), the
// vendors' rows at lead bytes 0xED-0xEE and 0xFA-0xFC.
int ShiftJisCost(const unsigned char* p, const unsigned char* end, size_t& length) {
  length = 1;
  const unsigned lead = p[0];
  if (lead >= 0xA1 && lead <= 0xDF) return kRare;
  const bool jis_lead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
  if (!(jis_lead || (lead >= 0xFA && lead <= 0xFC)) || end - p < 2) return kInvalid;
  length = 2;
  const unsigned trail = p[1];
  if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return kInvalid;
  if (!jis_lead) return kUncommon;
  const int pair = static_cast<int>(lead <= 0x9F ? lead - 0x81 : lead - 0xC1);
  return JisRowCost(pair * 2 + 1 + (trail >= 0x9F ? 1 : 0));
}

// EUC-JP: JIS X 0208 in two bytes 0xA1-0xFE, half-width katakana behind
// 0x8E, JIS X 0212 in three bytes behind 0x8F.
int EucJpCost(const unsigned char* p, const unsigned char* end, size_t& length) {
  const auto high = [](unsigned char byte) { return byte >= 0xA1 && byte <= 0xFE; };
  length = 2;
  if (end - p < 2) return kInvalid;
  if (p[0] == 0x8E) return p[1] >= 0xA1 && p[1] <= 0xDF ? kRare : kInvalid;
  if (p[0] == 0x8F) {
    length = 3;
    if (end - p < 3 || !high(p[1]) || !high(p[2])) return kInvalid;
    // JIS X 0212's rows 6-7 hold more Greek and Cyrillic, 9-11 Latin letters.
    const int row = p[1] - 0xA0;
    return row == 6 || row == 7 || (row >= 9 && row <= 11) ? kUncommon | kLetter : kUncommon;
  }
  if (!high(p[0]) || !high(p[1])) return kInvalid;
  return JisRowCost(p[0] - 0xA0);
}

// EUC-KR as Windows code page 949 has it: KS X 1001 in two bytes
// 0xA1-0xFE (Hangul in lead bytes 0xB0-0xC8, Hanja in 0xCA-0xFD), and the
// rest of modern Hangul in trail bytes 0x41-0xA0.
int EucKrCost(const unsigned char* p, const unsigned char* end, size_t& length) {
  length = 2;
  if (end - p < 2) return kInvalid;
  const unsigned lead = p[0];
  const unsigned trail = p[1];
  if (lead < 0x81 || lead > 0xFE) return kInvalid;
  if (trail < 0xA1 || trail == 0xFF) {
    const bool letter = (trail >= 0x41 && trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A) ||
                        (trail >= 0x81 && trail <= 0xFE);
    return letter && lead <= 0xC6 && (lead < 0xA1 || trail <= 0xA0) ? kRare : kInvalid;
  }
  if (lead == 0xA1 || lead == 0xA3) return kCommon;    // punctuation, full-width ASCII
  if (lead == 0xA2 || lead == 0xA4) return kUncommon;  // signs, the letters of Hangul
  const bool greek = lead == 0xA5 && ((trail >= 0xC1 && trail <= 0xD8) || trail >= 0xE1);
  const bool cyrillic = lead == 0xAC && (trail <= 0xC1 || (trail >= 0xD1 && trail <= 0xF1));
  const bool latin = (lead == 0xA8 || lead == 0xA9) && trail <= 0xB0;
  if (greek || cyrillic || latin) return kRare | kLetter;
  if (lead == 0xAA || lead == 0xAB) return kRare | kKoreanKana;  // hiragana, katakana
  if (lead <= 0xAC) return kRare;
  if (lead >= 0xB0 && lead <= 0xC8) return kCommon;
  if (lead >= 0xCA && lead <= 0xFD) return kUncommon;
  return kInvalid;
}

using CostFunction = int (*)(const unsigned char*, const unsigned char*, size_t&);

CostFunction CostOf(Charset charset) {
  switch (charset) {
    case Charset::Big5:
      return Big5Cost;
    case Charset::ShiftJis:
      return ShiftJisCost;
    case Charset::EucJp:
      return EucJpCost;
    case Charset::EucKr:
      return EucKrCost;
    case Charset::Gbk:
    case Charset::Auto:
    case Charset::Raw:
    case Charset::Utf8:
      break;
  }
  return Gb18030Cost;
}

// Judges `bytes` as `charset` by its byte codes; false when they are not
// text in it.
// With `open_end`, `bytes` are the first part of a longer text, which may
// end inside a character: `bytes` shrinks to the whole characters.
bool JudgeBytes(Charset charset, std::string_view& bytes, bool open_end, Judged& judged) {
  const CostFunction cost_of = CostOf(charset);
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = begin + bytes.size();
  for (const auto* p = AsciiEnd(begin, end); p < end; p = AsciiEnd(p, end)) {
    size_t length = 1;
    const int cost = cost_of(p, end, length);
    if (cost == kInvalid) {
      if (!open_end || end - p > 3) return false;
      bytes = bytes.substr(0, static_cast<size_t>(p - begin));
      return true;
    }
    judged.cost += cost & ~kMarks;
    if ((cost & kLetter) != 0) judged.letter_cost += cost & ~kMarks;
    if ((cost & kKoreanKana) != 0) judged.kana_cost += cost & ~kMarks;
    ++judged.characters;
    p += length;
  }
  return true;
}

// `bytes` without a UTF-8 sequence cut short at their end.
std::string_view WithoutCutSequence(std::string_view bytes) {
  size_t lead = bytes.size();
  while (lead > 0 && bytes.size() - lead < 3 &&
         (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
    --lead;
  if (lead == 0) return bytes;
  const auto byte = static_cast<unsigned char>(bytes[lead - 1]);
  const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
  return bytes.size() - (lead - 1) < length ? bytes.substr(0, lead - 1) : bytes;
}

// Blocks beyond two bytes of UTF-8 that names seldom draw on: Yi and the
// scripts beside it, presentation forms, variation selectors, specials, and
// the planes beyond the ideographs and emoji.
bool IsRareInNames(uint32_t code) {
  return (code >= 0xA000 && code <= 0xABFF) || (code >= 0xD7B0 && code <= 0xD7FF) ||
         (code >= 0xFB00 && code <= 0xFE2F) || (code >= 0xFE50 && code <= 0xFEFF) ||
         code >= 0xFFF0 || (code >= 0x10000 && code < 0x1F000) || (code >= 0x30000);
}

// Judges the two-byte letters and signs of `text` (valid UTF-8) as words,
// and its longer sequences as the characters they are.
void JudgeUtf8(std::string_view text, Judged& judged) {
  const Letters letters = LettersOf(text);
  const int letter_cost = letters == Letters::ShortWords ? 1
                          : letters == Letters::Salad    ? kUncommon
                                                         : kCommon;
  // Words of three letters or more, or characters beyond two bytes of
  // UTF-8, are text that another charset's bytes seldom happen to spell.
  judged.convincing = letters == Letters::Words;
  const auto alphanumeric = [&](size_t at) {
    const char c = text[at];
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  };
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const uint32_t code = NextCodePoint(text, at);
    if (code < 0x80) continue;
    ++judged.characters;
    if (code >= 0x800) {
      const bool rare = IsRareInNames(code);
      judged.cost += rare ? kRare : kCommon;
      judged.convincing = judged.convincing || (!rare && letters != Letters::Salad);
      continue;
    }
    if (ScriptOf(code) == Script::Symbol) {
      // "µTorrent", "100°C": a sign against a letter or digit.
      const bool attached =
          (start > 0 && alphanumeric(start - 1)) || (at < text.size() && alphanumeric(at));
      judged.cost += attached ? kCommon : 1;
    } else {
      judged.cost += letter_cost;
    }
  }
}

// Scripts that one word may hold, as bits: Han and kana together (Japanese),
// any of them with ASCII letters, but no other two.
enum : unsigned {
  kHan = 1,
  kKana = 2,
  kHangul = 4,
  kBopomofo = 8,
  kGreek = 16,
  kCyrillic = 32,
  kLatin = 64,  // beyond ASCII
};

unsigned WordScriptOf(uint32_t code) {
  if ((code >= 0x3400 && code <= 0x9FFF) || (code >= 0xF900 && code <= 0xFAFF) ||
      (code >= 0x20000 && code <= 0x3FFFF) || code == 0x3005 || code == 0x3007)
    return kHan;
  if ((code >= 0x3041 && code <= 0x30FF) || (code >= 0x31F0 && code <= 0x31FF) ||
      (code >= 0xFF66 && code <= 0xFF9F))
    return kKana;
  if ((code >= 0xAC00 && code <= 0xD7A3) || (code >= 0x1100 && code <= 0x11FF) ||
      (code >= 0x3131 && code <= 0x318E))
    return kHangul;
  if (code >= 0x3105 && code <= 0x312F) return kBopomofo;
  if (code >= 0x0370 && code <= 0x03FF) return kGreek;
  if (code >= 0x0400 && code <= 0x04FF) return kCyrillic;
  if ((code >= 0x00C0 && code <= 0x024F && code != 0x00D7 && code != 0x00F7) ||
      (code >= 0xFF21 && code <= 0xFF3A) || (code >= 0xFF41 && code <= 0xFF5A))
    return kLatin;
  return 0;
}

// Characters that no name holds: C1 controls, Private Use, the replacement
// character and noncharacters.
bool IsNoNameCharacter(uint32_t code) {
  return (code >= 0x80 && code <= 0x9F) || (code >= 0xE000 && code <= 0xF8FF) || code >= 0xF0000 ||
         code == 0xFFFD || (code & 0xFFFE) == 0xFFFE || (code >= 0xFDD0 && code <= 0xFDEF);
}

// Judges `text` (valid UTF-8, a reading) by its characters: a character no
// name holds, and each word that mixes scripts, cost as a rare character. An
// address may hold such characters, but a reading without them is the
// likelier.
void JudgeText(std::string_view text, Judged& judged) {
  unsigned scripts = 0;
  bool mixed = false;
  const auto end_word = [&] {
    if (mixed) judged.cost += kRare;
    scripts = 0;
    mixed = false;
  };
  for (size_t at = 0; at < text.size();) {
    const uint32_t code = NextCodePoint(text, at);
    if (IsNoNameCharacter(code)) judged.cost += kRare;
    if ((code | 0x20) >= 'a' && (code | 0x20) <= 'z') continue;
    const unsigned script = WordScriptOf(code);
    if (script == 0) {
      end_word();
      continue;
    }
    scripts |= script;
    judged.kana = judged.kana || script == kKana;
    judged.hangul = judged.hangul || script == kHangul;
    mixed = mixed || (scripts != (kHan | kKana) && (scripts & (scripts - 1)) != 0);
  }
  end_word();
}

// The charsets that the countries of these top-level domains made their
// standards for: a server in the country names its files in them. The
// domains are the country codes, in Latin letters and, from "xn--", as IDNA
// writes the country's own name.
struct CountryDomain {
  std::string_view domain;
  Charset charsets[2];  // Raw where the country has one
};

constexpr CountryDomain kCountryDomains[] = {
    {"cn", {Charset::Gbk, Charset::Raw}},
    {"xn--fiqs8s", {Charset::Gbk, Charset::Raw}},  // 中国
    {"xn--fiqz9s", {Charset::Gbk, Charset::Raw}},  // 中國
    {"tw", {Charset::Big5, Charset::Raw}},
    {"xn--kpry57d", {Charset::Big5, Charset::Raw}},  // 台灣
    {"xn--kprw13d", {Charset::Big5, Charset::Raw}},  // 台湾
    {"hk", {Charset::Big5, Charset::Raw}},
    {"xn--j6w193g", {Charset::Big5, Charset::Raw}},  // 香港
    {"mo", {Charset::Big5, Charset::Raw}},
    {"xn--mix891f", {Charset::Big5, Charset::Raw}},  // 澳門
    {"jp", {Charset::ShiftJis, Charset::EucJp}},
    {"kr", {Charset::EucKr, Charset::Raw}},
    {"xn--3e0b707e", {Charset::EucKr, Charset::Raw}},  // 한국
};

// The top-level domain of the host that `address` names ("cn" of
// "ftp://me@dl.example.com.cn.:21/a"), or empty: no "scheme://", a host
// given by its IPv6 address, or one of a single label.
std::string_view TopLevelDomainOf(std::string_view address) {
  // One walk over the scheme and the authority, which end before the path.
  const auto in_scheme = [](char c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '+' ||
           c == '-' || c == '.';
  };
  size_t at = 0;
  while (at < address.size() && in_scheme(address[at]))
    ++at;
  if (at == 0 || address.substr(at, 3) != "://") return {};
  size_t start = at + 3;
  size_t colon = address.npos;
  for (at = start; at < address.size(); ++at) {
    const char c = address[at];
    if (c == '/' || c == '?' || c == '#' || c == '\\') break;
    if (c == '@') {
      start = at + 1;
      colon = address.npos;
    } else if (c == ':' && colon == address.npos) {
      colon = at;
    }
  }
  std::string_view host = address.substr(start, std::min(at, colon) - start);
  if (host.empty() || host[0] == '[') return {};
  if (host.back() == '.') host.remove_suffix(1);
  const size_t dot = host.rfind('.');
  if (dot == host.npos) return {};
  return host.substr(dot + 1);
}

// The country whose domain the host of `address` is in, if one of
// kCountryDomains.
const CountryDomain* CountryOf(std::string_view address) {
  const std::string_view domain = TopLevelDomainOf(address);
  for (const CountryDomain& country : kCountryDomains) {
    if (domain.size() == country.domain.size() && StartsWithIgnoringCase(domain, country.domain))
      return &country;
  }
  return nullptr;
}

}  // namespace

bool IsLegacy(Charset charset) {
  for (const LegacyCharset& legacy : kLegacyCharsets) {
    if (legacy.charset == charset) return true;
  }
  return false;
}

// The row of each charset in kCharsetNames, by its value: a lookup that
// costs the page's module less code than a walk of the table.
constexpr std::array<unsigned char, std::size(kCharsetNames)> kRowOf = [] {
  std::array<unsigned char, std::size(kCharsetNames)> rows{};
  for (size_t row = 0; row < std::size(kCharsetNames); ++row)
    rows[static_cast<size_t>(kCharsetNames[row].charset)] = static_cast<unsigned char>(row);
  return rows;
}();

std::string_view OptionOf(Charset charset) {
  return kCharsetNames[kRowOf[static_cast<size_t>(charset)]].option;
}

std::string_view NameOf(Charset charset) {
  return kCharsetNames[kRowOf[static_cast<size_t>(charset)]].name;
}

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

// Decides as ChooseCharset does on `address`, judging all of `bytes` (all
// of it or a part); with `open_end`, they are the first part of a longer
// text and may end inside a character.
CharsetChoice ChooseFor(std::string_view bytes, bool open_end, std::string_view address,
                        Charsets& charsets, std::string& text) {
  CharsetChoice choice;
  if (AllAscii(bytes)) return choice;
  // The host's country, looked up when a tie or a warning first needs it.
  const CountryDomain* country = nullptr;
  bool country_known = false;
  const auto of_country = [&](Charset charset) {
    if (!country_known) {
      country = CountryOf(address);
      country_known = true;
    }
    return country && (country->charsets[0] == charset || country->charsets[1] == charset);
  };
  // Each plausible reading's cost, in the order tried: UTF-8, then the
  // legacy charsets. A tie goes to the one tried first.
  struct Candidate {
    Charset charset;
    int cost;
  };
  Candidate candidates[1 + std::size(kLegacyCharsets)];
  size_t count = 0;
  int best = -1;
  int best_characters = 0;
  const auto consider = [&](Charset charset, const Judged& judged) {
    candidates[count++] = {charset, judged.cost};
    // A tie between two legacy readings goes to the charset of the host's
    // country; else, text with kana is Japanese: to a Japanese charset.
    const auto takes_tie = [&] {
      if (choice.charset != Charset::Utf8 && of_country(choice.charset) != of_country(charset))
        return of_country(charset);
      return judged.kana && (charset == Charset::ShiftJis || charset == Charset::EucJp) &&
             choice.charset != Charset::ShiftJis;
    };
    if (best >= 0 && (judged.cost > best || (judged.cost == best && !takes_tie()))) return false;
    best = judged.cost;
    best_characters = judged.characters;
    choice.charset = charset;
    return true;
  };
  if (const std::string_view utf8 = open_end ? WithoutCutSequence(bytes) : bytes;
      IsValidUtf8(utf8)) {
    Judged judged;
    JudgeUtf8(utf8, judged);
    JudgeText(utf8, judged);
    consider(Charset::Utf8, judged);
    if (judged.convincing && judged.cost == 0) return choice;
  }
  std::string reading;
  for (const LegacyCharset& legacy : kLegacyCharsets) {
    Judged judged;
    std::string_view whole = bytes;
    if (!JudgeBytes(legacy.charset, whole, open_end, judged)) continue;
    // Its text can only cost more, but for letters that make words: past
    // every margin, it can neither win nor be named.
    if (best >= 0 && judged.cost - judged.letter_cost - judged.kana_cost - best > kUncommon)
      continue;
    switch (charsets.ToUtf8(legacy.charset, whole, reading)) {
      case Converted::Done:
        break;
      case Converted::Invalid:
        continue;
      case Converted::Unavailable:
        // A charset whose converter is missing may be the bytes' own: it
        // stays a candidate, judged by its bytes alone, that is never chosen.
        if (choice.unavailable == Charset::Raw) choice.unavailable = legacy.charset;
        candidates[count++] = {legacy.charset, judged.cost};
        continue;
    }
    if (judged.letter_cost > 0 && LettersOf(reading) == Letters::Words)
      judged.cost -= judged.letter_cost;
    Judged by_text;
    JudgeText(reading, by_text);
    if (!by_text.hangul) judged.cost -= judged.kana_cost;
    judged.cost += by_text.cost;
    judged.kana = by_text.kana;
    if (consider(legacy.charset, judged)) text.swap(reading);
  }
  if (best < 0) {
    choice.charset = Charset::Raw;
    if (choice.unavailable != Charset::Raw) choice.conversion = Converted::Unavailable;
    return choice;
  }
  // Within one step of the best, a reading is as plausible: the two differ
  // by less than one uncommon character. GBK, the charset of most servers
  // that these links come from, is named a step further off.
  for (int step = 0; step < kUncommon + 1; ++step) {
    for (size_t i = 0; i < count; ++i) {
      const Candidate& candidate = candidates[i];
      const int margin = candidate.charset == Charset::Gbk ? kUncommon + 1 : kUncommon;
      if (candidate.charset != choice.charset && candidate.cost - best == step && step < margin &&
          choice.other_count < std::size(choice.others))
        choice.others[choice.other_count++] = candidate.charset;
    }
  }
  // On average no worse than uncommon.
  choice.plausible = best <= kUncommon * best_characters;
  // That a server names its files in its country's charset weighs against
  // the charsets of other countries, but not against GBK, which these links
  // carry from servers in every country, nor UTF-8, which belongs to none:
  // where only other countries' charsets stay as plausible, the host settled
  // it. They are still named: the host makes the guess likelier, not sure.
  if (choice.other_count > 0 && choice.plausible && of_country(choice.charset)) {
    const Charset* const others = choice.others;
    if (std::none_of(others, others + choice.other_count, [&](Charset other) {
          return other == Charset::Utf8 || other == Charset::Gbk || of_country(other);
        }))
      choice.settled_by_host = true;
  }
  return choice;
}

CharsetChoice ChooseCharset(std::string_view bytes, Charsets& charsets, std::string& text) {
  // A long address is judged by a part of it: its first 64 KiB beyond ASCII,
  // from the word they start in. The name shows by then, and a reading of
  // all of it in each charset would hold the address many times over. The
  // chosen reading is then made of all of it; where that fails, all of it is
  // judged.
  constexpr size_t kJudged = 1 << 16;
  constexpr size_t kWord = 256;
  if (bytes.size() > 2 * kJudged) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t first = static_cast<size_t>(AsciiEnd(begin, begin + bytes.size()) - begin);
    size_t from = first;
    while (from > 0 && first - from < kWord && begin[from - 1] >= 0x30)
      --from;
    const size_t to = first + kJudged;
    if (to < bytes.size()) {
      const CharsetChoice choice =
          ChooseFor(bytes.substr(from, to - from), true, bytes, charsets, text);
      const bool whole = choice.charset == Charset::Utf8
                             ? IsValidUtf8(bytes)
                             : IsLegacy(choice.charset) &&
                                   charsets.ToUtf8(choice.charset, bytes, text) == Converted::Done;
      if (whole) return choice;
    }
  }
  return ChooseFor(bytes, false, bytes, charsets, text);
}

}  // namespace tarvik::reading
