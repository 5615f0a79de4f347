#pragma once
// The cosmetic wrappers around a pasted link or address, which say nothing
// about it and come off without a word: blanks (with the no-break and
// ideographic spaces and the byte-order mark), quotes and brackets around it,
// the markup of a forum post, a page or Markdown, the punctuation of the
// sentence it stood in, and, after a link, the "/" that browsers add.

#include <cstddef>
#include <string_view>

namespace tarvik::reading {

// What markup around a link held beside it.
struct Markup {
  // Of a tag whose attribute was taken, its text, and the other way round
  // ("[url=LINK]TEXT[/url]", `<a href="LINK">TEXT</a>`, "[TEXT](LINK)"):
  // perhaps another link. Empty where there is none.
  std::string_view other;
  // Whether the text was taken out of an HTML tag, whose character
  // references ("&amp;") it may hold.
  bool html = false;
};

// `text` without blanks at both ends, without the quotes or brackets around
// it (in pairs, and an opening one left alone in front) and without markup
// around it: a BBCode tag that its own name closes at the end ("[url]LINK
// [/url]", "[url=LINK]text[/url]", "[img]...[/img]", "[b]...[/b]"), an HTML
// anchor (`<a href="LINK">text</a>`, or a link in another of its attributes,
// as "thunderhref"), a Markdown link ("[text](LINK)", "![alt](LINK)"). Of an
// attribute and a text, the attribute is taken where it is a link or an
// address, else the text; what the markup held beside it goes to `markup`
// where given (of the outermost markup).
std::string_view StripWrappers(std::string_view text, Markup* markup = nullptr);

// A link's text without what follows it in a sentence: closing quotes,
// brackets and punctuation (ASCII and CJK) at its end.
std::string_view StripTrailingPunctuation(std::string_view link);

// An address's text without what follows it in a sentence where that cannot
// be part of it: CJK punctuation and closing quotes and brackets beyond ASCII
// that close nothing in it ("http://a.b/c.zip”。"), blanks, and an ASCII
// punctuation mark right after one of them ("“http://a.b/c.zip”."). ASCII
// marks alone stay: an address may end in ".", ")" or "!".
std::string_view StripAddressEnd(std::string_view address);

// How many bytes at the end of `address` are ASCII punctuation that a
// sentence puts after an address ("see http://a.b/c.zip."): ".", ",", ";",
// ":", "!", "?" (but the ";" of an HTML character reference), and a closing
// ")", "]", "'" or '"' that opens nowhere in it. An address may end in one
// of them, but seldom does: a request never needs them, and a name cannot
// end in ".".
size_t SentenceEndOf(std::string_view address);

// How many bytes at the end of `address` are text that a post put right
// after a file's name, with no blank between: the rest of its last path
// segment (no query or fragment follows it) after an extension (a letter,
// then up to five letters or digits, after its last ".") where that rest is
// UTF-8 text that starts beyond ASCII ("http://a.b/c.zip（提取码abcd）", "c.rar下载"). A name
// that goes on after its extension in another script is rare; prose glued to
// an address is not.
size_t TextAfterNameOf(std::string_view address);

// Whether StripAddressEnd may take anything off `address`.
bool MayEndWrapped(std::string_view address);

// The Base64 text of a link without a "/" that follows a complete text (a
// length that is a multiple of four, or padding).
std::string_view StripTrailingSlash(std::string_view base64);

}  // namespace tarvik::reading
