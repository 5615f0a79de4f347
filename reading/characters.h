#pragma once
// The characters that no address or file name should hold unseen: controls
// (C0, DEL, C1), which a terminal obeys instead of showing, direction
// controls, which reorder what is shown after them ("invoice\u202Efdp.exe"
// shows as "invoiceexe.pdf"), and invisible format characters (zero-width
// space, soft hyphen, byte-order mark, ...), which show as nothing.

#include <cstddef>
#include <string_view>

namespace tarvik::reading {

enum class Hidden {
  None,
  Control,    // C0 controls, DEL, C1 controls (U+0080-U+009F)
  Direction,  // embeddings, overrides and isolates, and the direction marks
  Invisible,  // the other format characters, and the line and paragraph separators
};

// What the code point `c` is of the above.
Hidden HiddenKindOf(char32_t c);

// A character found in a text.
struct HiddenCharacter {
  Hidden kind = Hidden::None;
  char32_t code = 0;
  // Where its bytes lie in the text.
  size_t at = 0;
  size_t size = 0;
};

// The first hidden character of `text` at or after byte `from`: its code
// points as UTF-8, and any byte below 0x80 where the text is no UTF-8 (bytes
// that are no UTF-8 are passed over one at a time). Kind None, at the text's
// end, where there is none.
HiddenCharacter FindHidden(std::string_view text, size_t from = 0);

// Whether the byte `c` is a C0 control or DEL.
inline bool IsAsciiControl(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// Whether `text[at]` starts a C1 control written as UTF-8 (C2 80 to C2 9F).
inline bool StartsC1Control(std::string_view text, size_t at) {
  return text[at] == '\xC2' && at + 1 < text.size() &&
         static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

}  // namespace tarvik::reading
