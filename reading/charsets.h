#pragma once
// The charsets that link payloads come in, and how the reading layer tells
// them apart. Conversion itself is the platform's: each front end implements
// Charsets over what it has (iconv, the Win32 code-page functions, the
// browser's TextDecoder); nothing here holds a conversion table.

#include <string>
#include <string_view>

namespace tarvik::reading {

// What the user chose for the bytes of an address inside links.
enum class Charset {
  Auto,  // decided for each address: UTF-8 or GB18030, by which reading is plausible
  Raw,   // the bytes as they are, no conversion either way
  Gbk,   // GBK (read as GB18030, its superset)
  Utf8,
};

enum class Converted {
  Done,
  Invalid,      // the input is not valid text in the source charset, or has no target form
  Unavailable,  // the platform cannot convert at all
};

class Charsets {
 public:
  virtual ~Charsets() = default;
  // Sets `out` to the GB18030 (hence GBK) bytes `in` as UTF-8.
  virtual Converted Gb18030ToUtf8(std::string_view in, std::string& out) = 0;
  // Sets `out` to the UTF-8 text `in` as GBK bytes.
  virtual Converted Utf8ToGbk(std::string_view in, std::string& out) = 0;
};

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Whether every byte of `bytes` is printable ASCII (0x20-0x7E): text that
// every charset reads alike, with no line break or other control character.
bool IsPrintableAscii(std::string_view bytes);

// How the bytes of one address read best.
enum class Detected {
  Ascii,    // no byte above 0x7F: every charset reads them alike
  Utf8,     // valid UTF-8, and a plausible text as such
  Gb18030,  // not UTF-8, or UTF-8 only by accident (Latin, Greek or Cyrillic
            // letter salad where GB18030 gives Chinese text)
  Unknown,  // neither reads as text
};

// Decides between UTF-8 and GB18030 for `bytes`. When the answer is Gb18030,
// `gb_text` holds the UTF-8 form of that reading (else it is unspecified).
// Unavailable only when the platform has no GB18030 converter and the bytes
// are not valid UTF-8.
Detected DetectCharset(std::string_view bytes, Charsets& charsets, std::string& gb_text,
                       Converted& conversion);

}  // namespace tarvik::reading
