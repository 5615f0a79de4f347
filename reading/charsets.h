#pragma once
// The charsets that link payloads come in, and how the reading layer tells
// them apart. Conversion itself is the platform's: each front end implements
// Charsets over what it has (iconv, the Win32 code-page functions, the
// browser's TextDecoder); nothing here holds a conversion table.

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace tarvik::reading {

// What the user chose for the bytes of an address inside links.
enum class Charset {
  Auto,  // decided for each address, by which reading is plausible
  Raw,   // the bytes as they are, no conversion either way
  Gbk,   // GBK (read as GB18030, its superset)
  Utf8,
  Big5,
  ShiftJis,
  EucJp,
  EucKr,
};

// The multi-byte charsets besides UTF-8 that servers name files in, in the
// order that a tie between two equally plausible readings is settled.
struct LegacyCharset {
  Charset charset;
  std::string_view option;  // as --charset and the page's switch take it
  std::string_view name;    // as messages show it
};
inline constexpr LegacyCharset kLegacyCharsets[] = {
    {Charset::Gbk, "gbk", "GBK"},
    {Charset::Big5, "big5", "Big5"},
    {Charset::ShiftJis, "shift_jis", "Shift_JIS"},
    {Charset::EucJp, "euc-jp", "EUC-JP"},
    {Charset::EucKr, "euc-kr", "EUC-KR"},
};

// A charset's names. Each is a string literal, so its data() ends in a NUL
// for a C caller.
struct CharsetName {
  std::string_view option;  // as --charset and the page's switch take it
  std::string_view name;    // as messages show it (bytes auto converts not: raw)
  Charset charset = Charset::Auto;
};
// The charsets that are not legacy.
inline constexpr CharsetName kOtherCharsets[] = {
    {"auto", "raw", Charset::Auto},
    {"raw", "raw", Charset::Raw},
    {"utf-8", "UTF-8", Charset::Utf8},
};
// Every charset: kOtherCharsets, then kLegacyCharsets.
constexpr std::array<CharsetName, std::size(kOtherCharsets) + std::size(kLegacyCharsets)>
ListCharsetNames() {
  std::array<CharsetName, std::size(kOtherCharsets) + std::size(kLegacyCharsets)> names{};
  size_t at = 0;
  for (const CharsetName& other : kOtherCharsets)
    names[at++] = other;
  for (const LegacyCharset& legacy : kLegacyCharsets)
    names[at++] = {legacy.option, legacy.name, legacy.charset};
  return names;
}
inline constexpr std::array<CharsetName, std::size(kOtherCharsets) + std::size(kLegacyCharsets)>
    kCharsetNames = ListCharsetNames();

// The name of `charset` as --charset takes it, from kCharsetNames.
std::string_view OptionOf(Charset charset);

// Whether `charset` is one of kLegacyCharsets.
bool IsLegacy(Charset charset);

// The name messages show for a charset that bytes were read as ("UTF-8",
// "GBK", "Big5"...; "raw" for Auto and Raw), from kCharsetNames.
std::string_view NameOf(Charset charset);

enum class Converted {
  Done,
  Invalid,      // the input is not valid text in the source charset, or has no target form
  Unavailable,  // the platform cannot convert at all
};

// The platform's converters between UTF-8 and each of kLegacyCharsets.
class Charsets {
 public:
  virtual ~Charsets() = default;
  // Sets `out` to the bytes `in` of `from` (a legacy charset; GBK is read as
  // GB18030) as UTF-8.
  virtual Converted ToUtf8(Charset from, std::string_view in, std::string& out) = 0;
  // Sets `out` to the UTF-8 text `in` as bytes of `to` (a legacy charset).
  virtual Converted FromUtf8(Charset to, std::string_view in, std::string& out) = 0;
};

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Whether every byte of `bytes` is printable ASCII (0x20-0x7E): text that
// every charset reads alike, with no line break or other control character.
bool IsPrintableAscii(std::string_view bytes);

// How the bytes of one address read best: the one decision that the shown
// address and the file name saved from it both follow.
struct CharsetChoice {
  // Utf8 also for bytes that are all ASCII; Raw when no charset reads them.
  Charset charset = Charset::Utf8;
  // The other readings about as plausible as the chosen one, the closest
  // first.
  Charset others[std::size(kLegacyCharsets)] = {};
  size_t other_count = 0;
  // Whether the chosen reading is plausible as a name at all.
  bool plausible = true;
  // Whether the host's country-code domain settled it: the chosen reading
  // is plausible and in that country's charset, and each of `others` is
  // another country's (neither GBK, which these links carry from servers in
  // every country, nor UTF-8, which belongs to none). The result is still a
  // guess, but one that the address itself supports.
  bool settled_by_host = false;
  // Unavailable when no charset reads the bytes and some converter was
  // missing (`unavailable` names it): they may be in that charset.
  Converted conversion = Converted::Done;
  Charset unavailable = Charset::Raw;

  // Whether the choice needs a word to the user.
  bool unsure() const { return other_count > 0 || !plausible; }
};

// Decides which charset `bytes` (one address: the name and the rest of the
// path together) are in: UTF-8 or one of kLegacyCharsets. Each reading is
// judged by what its own standard marks as common (GB2312 level 1, the Big5
// frequently used block, JIS X 0208 level 1 and the kana, the Hangul of
// KS X 1001), by whether its words keep to one script, and by characters no
// name holds (control characters, Private Use, code points that the charset
// leaves unassigned). The host's country-code domain (".cn", ".tw", ".jp",
// ".kr"...) settles a tie for its country's charset; the other readings
// about as plausible are still named, and `settled_by_host` tells where the
// host alone settled it. When the answer is a legacy charset, `text` holds
// that reading as UTF-8 (else it is unspecified).
CharsetChoice ChooseCharset(std::string_view bytes, Charsets& charsets, std::string& text);

}  // namespace tarvik::reading
