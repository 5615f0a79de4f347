#pragma once
// The cosmetic wrappers around a pasted link or address, which say nothing
// about it and come off without a word: blanks (with the no-break and
// ideographic spaces and the byte-order mark), quotes and brackets around it,
// the punctuation of the sentence it stood in, and, after a link, the "/"
// that browsers add.

#include <string_view>

namespace tarvik::reading {

// `text` without blanks at both ends and without the quotes or brackets
// around it (in pairs, and an opening one left alone in front).
std::string_view StripWrappers(std::string_view text);

// A link's text without what follows it in a sentence: closing quotes,
// brackets and punctuation (ASCII and CJK) at its end.
std::string_view StripTrailingPunctuation(std::string_view link);

// An address's text without what follows it in a sentence where that cannot
// be part of it: CJK punctuation and closing quotes and brackets beyond ASCII
// that close nothing in it ("http://a.b/c.zip”。"), blanks, and an ASCII
// punctuation mark right after one of them ("“http://a.b/c.zip”."). ASCII
// marks alone stay: an address may end in ".", ")" or "!".
std::string_view StripAddressEnd(std::string_view address);

// Whether StripAddressEnd may take anything off `address`.
bool MayEndWrapped(std::string_view address);

// The Base64 text of a link without a "/" that follows a complete text (a
// length that is a multiple of four, or padding).
std::string_view StripTrailingSlash(std::string_view base64);

}  // namespace tarvik::reading
