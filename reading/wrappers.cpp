/*
 * Takes off what surrounds a link or an address in pasted text: blanks, quotes, brackets, BBCode,
 * Markdown and HTML anchors, and the punctuation of a sentence. StripWrappers peels from the
 * front, layer by layer, with one unwrapper for each kind of markup. The functions for the end
 * differ in how much they dare to remove, since an address may itself end in a mark that a Base64
 * text cannot hold. Those that strip return views into the text they are given, so that text must
 * outlive the result; SentenceEndOf and TextAfterNameOf only count the bytes to take off.
 */
#include "reading/wrappers.h"

#include <algorithm>
#include <iterator>

#include "reading/charsets.h"
#include "reading/forms.h"

namespace tarvik::reading {
namespace {

// UTF-8 blanks beyond ASCII: no-break space, ideographic space, byte-order mark.
constexpr std::string_view kWideBlanks[] = {"\xC2\xA0", "\xE3\x80\x80", "\xEF\xBB\xBF"};

// Quotes and brackets, each opening one with its closing one.
constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
    {"\"", "\""},
    {"'", "'"},
    {"(", ")"},
    {"[", "]"},
    {"<", ">"},
    {"{", "}"},
    {"\xE2\x80\x9C", "\xE2\x80\x9D"},  // “ ”
    {"\xE2\x80\x98", "\xE2\x80\x99"},  // ‘ ’
    {"\xE3\x80\x8C", "\xE3\x80\x8D"},  // 「 」
    {"\xE3\x80\x8E", "\xE3\x80\x8F"},  // 『 』
    {"\xE3\x80\x8A", "\xE3\x80\x8B"},  // 《 》
    {"\xE3\x80\x90", "\xE3\x80\x91"},  // 【 】
    {"\xEF\xBC\x88", "\xEF\xBC\x89"},  // （ ）
};

// What ends a sentence or a clause, ASCII and CJK.
constexpr std::string_view kPunctuation[] = {
    ".",
    ",",
    ";",
    ":",
    "!",
    "?",
    "\xE3\x80\x82",  // 。
    "\xEF\xBC\x8C",  // ，
    "\xE3\x80\x81",  // 、
    "\xEF\xBC\x9B",  // ；
    "\xEF\xBC\x9A",  // ：
    "\xEF\xBC\x81",  // ！
    "\xEF\xBC\x9F",  // ？
};

bool IsAsciiBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool EndsWith(std::string_view text, std::string_view part) {
  return text.size() >= part.size() && text.substr(text.size() - part.size()) == part;
}

// Goes round until a pass removes nothing, since ASCII and wide blanks can alternate: with a
// space, an ideographic space and a space in front, the first pass takes two of them and the
// second the last.
std::string_view TrimBlanks(std::string_view text) {
  for (bool changed = true; changed;) {
    changed = false;
    while (!text.empty() && IsAsciiBlank(text.front())) {
      text.remove_prefix(1);
      changed = true;
    }
    while (!text.empty() && IsAsciiBlank(text.back())) {
      text.remove_suffix(1);
      changed = true;
    }
    for (const std::string_view blank : kWideBlanks) {
      if (StartsWith(text, blank)) {
        text.remove_prefix(blank.size());
        changed = true;
      }
      if (EndsWith(text, blank)) {
        text.remove_suffix(blank.size());
        changed = true;
      }
    }
  }
  return text;
}

// Whether `text` ends in an HTML character reference ("&#43;", "&amp;"),
// whose ";" is no punctuation.
bool EndsWithReference(std::string_view text) {
  if (text.empty() || text.back() != ';') return false;
  const size_t amp = text.rfind('&');
  // Ten bytes at most, "&" and ";" included, so that an "&" far back, between the parameters of a
  // query, does not make a final ";" part of a reference.
  if (amp == std::string_view::npos || text.size() - amp > 10) return false;
  for (size_t i = amp + 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#'))
      return false;
  }
  return true;
}

// The first byte decides, as a mark is one whole character in UTF-8. `mark` must not be empty.
bool IsAscii(std::string_view mark) {
  return static_cast<unsigned char>(mark[0]) < 0x80;
}

// Whether `text` ends in an ASCII mark that ends a sentence or a clause,
// right after a mark of either kind beyond ASCII: "”." or "。,".
bool EndsInMarkAfterWideMark(std::string_view text) {
  if (text.empty()) return false;
  const char last = text.back();
  if (std::none_of(std::begin(kPunctuation), std::end(kPunctuation),
                   [last](std::string_view mark) { return mark.size() == 1 && mark[0] == last; })) {
    return false;
  }
  // With the ASCII mark gone, what is left must end in a wide one, either punctuation or the
  // closing half of a pair.
  text.remove_suffix(1);
  const auto ends = [text](std::string_view mark) {
    return !IsAscii(mark) && EndsWith(text, mark);
  };
  return std::any_of(std::begin(kPunctuation), std::end(kPunctuation), ends) ||
         std::any_of(std::begin(kPairs), std::end(kPairs),
                     [&](const auto& pair) { return ends(pair.second); });
}

bool IsAsciiAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
  return text.size() == word.size() && StartsWithIgnoringCase(text, word);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view part) {
  return text.size() >= part.size() &&
         EqualsIgnoringCase(text.substr(text.size() - part.size()), part);
}

// Whether `value` is a link or an address: what markup is taken off to read.
bool IsLinkOrAddress(std::string_view value) {
  return FormOf(value).field != ConverterField::Plain || HasScheme(value);
}

// The size check keeps a lone quote from counting as both the opening and the closing one.
std::string_view WithoutQuotes(std::string_view value) {
  value = TrimBlanks(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// What a tag holds: its attribute where that is a link or an address, else
// its text; the other of the two is what it held beside.
struct Unwrapped {
  std::string_view target;
  std::string_view other;
};

// The attribute wins only if it can be read as a link or an address. In "[url=red]X[/url]" the
// target is X, and "red" is what the tag held beside it.
Unwrapped Choose(std::string_view attribute, std::string_view text) {
  if (!attribute.empty() && IsLinkOrAddress(attribute)) return {attribute, text};
  return {text, attribute};
}

// "[url]X[/url]", "[url=X]text[/url]", "[URL="X"]...[/URL]": a tag that its
// own name closes at the text's end.
bool UnwrapBbcode(std::string_view text, Unwrapped& unwrapped) {
  // Starts after the "[", which the caller has checked.
  size_t at = 1;
  while (at < text.size() && IsAsciiAlphanumeric(text[at]))
    ++at;
  if (at == 1 || at == text.size() || (text[at] != ']' && text[at] != '=')) return false;
  const std::string_view name = text.substr(1, at - 1);
  const size_t open_end = text.find(']', at);
  // The name plus "[/" and "]". In "[url]X[/url]" that is 6 of 12 bytes; the opening tag ends at
  // index 4, which leaves 12 - 6 - 4 - 1 = 1 byte of content.
  const size_t close_size = name.size() + 3;
  // The closing tag must fit wholly after the opening one, or the length of the content computed
  // below would wrap around.
  if (open_end == text.npos || text.size() < open_end + 1 + close_size) return false;
  const std::string_view close = text.substr(text.size() - close_size);
  if (!StartsWith(close, "[/") || close.back() != ']' ||
      !EqualsIgnoringCase(close.substr(2, name.size()), name)) {
    return false;
  }
  const std::string_view attribute =
      text[at] == '=' ? WithoutQuotes(text.substr(at + 1, open_end - at - 1)) : std::string_view();
  unwrapped = Choose(attribute, text.substr(open_end + 1, text.size() - close_size - open_end - 1));
  return true;
}

// "[text](X)", "![alt](X)", "[text](X "title")".
bool UnwrapMarkdown(std::string_view text, Unwrapped& unwrapped) {
  // Skips "![" or "[", so that the search for "](" starts in the label.
  const size_t start = text[0] == '!' ? 2 : 1;
  const size_t middle = text.find("](", start);
  if (middle == text.npos || text.back() != ')') return false;
  // Three bytes less: the "](" and the final ")". As the text ends in ")", the length cannot fall
  // below zero.
  std::string_view address = TrimBlanks(text.substr(middle + 2, text.size() - middle - 3));
  // Cuts off a title after the first space; without a space, find gives npos and the whole address
  // stays.
  address = address.substr(0, address.find(' '));
  if (address.size() >= 2 && address.front() == '<' && address.back() == '>')
    address = address.substr(1, address.size() - 2);
  unwrapped = Choose(address, text.substr(start, middle - start));
  return true;
}

// `<a href="X">text</a>`: the first of its attributes that holds a link
// ("thunderhref" beside href="javascript:;"), else its href where that holds
// an address, else its text.
bool UnwrapAnchor(std::string_view text, Unwrapped& unwrapped) {
  // The blank after "<a" tells an anchor from tags whose names merely begin with "a", such as
  // <abbr>.
  if (text.size() < 3 || !IsAsciiBlank(text[2]) || !EndsWithIgnoringCase(text, "</a>"))
    return false;
  const size_t open_end = text.find('>');
  // Refuses a text whose first ">" is that of "</a>" itself, so that the content's length below
  // cannot wrap around.
  if (open_end == text.npos || open_end + 4 > text.size()) return false;
  std::string_view link;
  std::string_view href;
  for (size_t at = 2; at < open_end;) {
    while (at < open_end && IsAsciiBlank(text[at]))
      ++at;
    const size_t name_start = at;
    while (at < open_end && !IsAsciiBlank(text[at]) && text[at] != '=')
      ++at;
    const std::string_view name = text.substr(name_start, at - name_start);
    while (at < open_end && IsAsciiBlank(text[at]))
      ++at;
    // An attribute without a value: `at` already stands at the next name or at the tag's end, so
    // the loop goes on from there.
    if (at >= open_end || text[at] != '=') {
      if (name.empty()) ++at;
      continue;
    }
    ++at;
    while (at < open_end && IsAsciiBlank(text[at]))
      ++at;
    size_t value_start = at;
    size_t value_end;
    if (at < open_end && (text[at] == '"' || text[at] == '\'')) {
      value_start = at + 1;
      // A quote that is not closed inside the tag gives a value that runs to the tag's end.
      value_end = std::min(text.find(text[at], value_start), open_end);
      at = value_end + 1;
    } else {
      while (at < open_end && !IsAsciiBlank(text[at]))
        ++at;
      value_end = at;
    }
    const std::string_view value = text.substr(value_start, value_end - value_start);
    // The first link in any attribute is kept, whatever the attribute's name; an href with a plain
    // address is only the second choice.
    if (link.empty() && FormOf(value).field != ConverterField::Plain) link = value;
    if (href.empty() && EqualsIgnoringCase(name, "href") && HasScheme(value) &&
        !StartsWithIgnoringCase(value, "javascript:")) {
      href = value;
    }
  }
  // Five bytes less: the ">" of the opening tag and the four of "</a>".
  const std::string_view content = text.substr(open_end + 1, text.size() - open_end - 5);
  unwrapped = Choose(link.empty() ? href : link, content);
  return true;
}

// The markup around `text`, which starts with "[", "!" or "<": what it holds.
bool UnwrapMarkup(std::string_view text, Unwrapped& unwrapped, bool& html) {
  // The shortest text let through makes the fixed indexes 0 to 2 in the unwrappers valid.
  if (text.size() < 4) return false;
  html = false;
  if (text[0] == '[' || text[0] == '!') {
    if (text[0] == '!' && text[1] != '[') return false;
    // BBCode is tried first. "[text](X)" fails there for lack of a closing tag "[/text]" and goes
    // on to Markdown.
    return (text[0] == '[' && UnwrapBbcode(text, unwrapped)) || UnwrapMarkdown(text, unwrapped);
  }
  html = true;
  return text[0] == '<' && (text[1] == 'a' || text[1] == 'A') && UnwrapAnchor(text, unwrapped);
}

}  // namespace

// Each pass takes off one layer and starts again, so that wrappers may nest in any order, as in a
// quoted tag with brackets inside. Every change shortens the text, so the loop ends. `markup` may
// be null; it is written only when a tag was unwrapped, and otherwise keeps what the caller put
// there.
std::string_view StripWrappers(std::string_view text, Markup* markup) {
  // No wrapper starts with a letter or digit, and none ends with one or "=".
  if (!text.empty() && IsAsciiAlphanumeric(text.front()) &&
      (IsAsciiAlphanumeric(text.back()) || text.back() == '=')) {
    return text;
  }
  bool outermost = true;
  for (bool changed = true; changed;) {
    changed = false;
    text = TrimBlanks(text);
    Unwrapped unwrapped;
    bool html = false;
    if (!text.empty() && (text[0] == '[' || text[0] == '!' || text[0] == '<') &&
        UnwrapMarkup(text, unwrapped, html)) {
      // Only the outermost tag is reported; tags nested in it are unwrapped without a trace.
      if (markup != nullptr && outermost) *markup = {unwrapped.other, html};
      outermost = false;
      text = unwrapped.target;
      changed = true;
      continue;
    }
    for (const auto& [open, close] : kPairs) {
      if (!StartsWith(text, open)) continue;
      text.remove_prefix(open.size());
      // The opening mark goes even without its partner, so "(X" gives X, as a selection often cuts
      // off the end.
      if (EndsWith(text, close)) text.remove_suffix(close.size());
      changed = true;
      break;
    }
  }
  return text;
}

// For links whose text cannot end in such marks: closing marks go without a look for their opening
// ones. "X)." loses the "." in the first pass and the ")" in the second. An end in a letter, a
// digit or "=" returns at once.
std::string_view StripTrailingPunctuation(std::string_view link) {
  if (!link.empty() && (IsAsciiAlphanumeric(link.back()) || link.back() == '=')) return link;
  for (bool changed = true; changed;) {
    changed = false;
    link = TrimBlanks(link);
    for (const auto& [open, close] : kPairs) {
      if (EndsWith(link, close)) {
        link.remove_suffix(close.size());
        changed = true;
      }
    }
    for (const std::string_view mark : kPunctuation) {
      // The ";" of a reference such as "&#43;" stays, or the character it stands for could no
      // longer be restored.
      if (EndsWith(link, mark) && !(mark == ";" && EndsWithReference(link))) {
        link.remove_suffix(mark.size());
        changed = true;
      }
    }
  }
  return link;
}

std::string_view StripAddressEnd(std::string_view address) {
  if (!MayEndWrapped(address)) return address;
  // A closing mark closes nothing in the address when it has fewer opening
  // ones.
  const auto closes_nothing = [](std::string_view text, std::string_view open,
                                 std::string_view close) {
    const auto count = [text](std::string_view mark) {
      size_t found = 0;
      for (size_t at = text.find(mark); at != text.npos; at = text.find(mark, at + mark.size()))
        ++found;
      return found;
    };
    // An address that ends in "《b》" keeps its "》", as one closing mark answers one opening mark.
    return count(close) > count(open);
  };
  for (bool changed = true; changed;) {
    changed = false;
    address = TrimBlanks(address);
    // Sentence punctuation after one of the marks below: "“…”.".
    if (EndsInMarkAfterWideMark(address)) {
      address.remove_suffix(1);
      changed = true;
    }
    for (const std::string_view mark : kPunctuation) {
      if (!IsAscii(mark) && EndsWith(address, mark)) {
        address.remove_suffix(mark.size());
        changed = true;
      }
    }
    for (const auto& [open, close] : kPairs) {
      if (!IsAscii(close) && EndsWith(address, close) && closes_nothing(address, open, close)) {
        address.remove_suffix(close.size());
        changed = true;
      }
    }
  }
  return address;
}

size_t SentenceEndOf(std::string_view address) {
  // A closing mark opens nowhere when the text before it has no more
  // opening marks than closing ones; a quote, when it is the odd one.
  const auto opens_nowhere = [](std::string_view text, char close) {
    const char open = close == ')' ? '(' : close == ']' ? '[' : close;
    const auto closes = std::count(text.begin(), text.end(), close);
    // A quote is its own opening mark, so the two cannot be counted apart: an odd number means
    // that the last one has no partner.
    if (open == close) return closes % 2 == 1;
    return closes > std::count(text.begin(), text.end(), open);
  };
  // Never into the scheme: "http:" stays.
  const size_t scheme = address.find(':');
  // One past the first ":", or 0 where there is none; the loop stops at this length.
  const size_t kept = scheme == address.npos ? 0 : scheme + 1;
  std::string_view text = address;
  while (text.size() > kept) {
    const char last = text.back();
    if (std::string_view(".,:!?").find(last) != std::string_view::npos ||
        (last == ';' && !EndsWithReference(text)) ||
        (std::string_view(")]'\"").find(last) != std::string_view::npos &&
         opens_nowhere(text, last))) {
      text.remove_suffix(1);
      continue;
    }
    break;
  }
  return address.size() - text.size();
}

size_t TextAfterNameOf(std::string_view address) {
  const size_t slash = address.rfind('/');
  if (slash == address.npos || address.find_first_of("?#", slash) != address.npos) return 0;
  const size_t dot = address.rfind('.');
  // The dot must lie in the last segment with at least one byte of name before it, which rules out
  // the host's dots and names such as ".x".
  if (dot == address.npos || dot < slash + 2) return 0;
  constexpr size_t kLongestExtension = 6;
  size_t end = dot + 1;
  // An extension starts with a letter, so "v1.2版" is left alone as a version number.
  if (end == address.size() || !IsAsciiLetter(address[end])) return 0;
  // Takes six characters at most. A longer run stops at an ASCII byte, which the check below
  // refuses.
  while (end < address.size() && end - dot <= kLongestExtension &&
         IsAsciiAlphanumeric(address[end])) {
    ++end;
  }
  // What follows must start beyond ASCII and be valid UTF-8 to the end; bytes of another charset
  // may be part of the name itself.
  if (end == address.size() || static_cast<unsigned char>(address[end]) < 0x80 ||
      !IsValidUtf8(address.substr(end))) {
    return 0;
  }
  return address.size() - end;
}

// A quick test of the end that lets StripAddressEnd return early. It must stay true for whatever
// that function can remove: wide marks and blanks end in a byte from 0x80 up, ASCII blanks are at
// most 0x20, and the last check covers an ASCII mark after a wide one.
bool MayEndWrapped(std::string_view address) {
  if (address.empty()) return false;
  const auto last = static_cast<unsigned char>(address.back());
  return last >= 0x80 || last <= 0x20 || EndsInMarkAfterWideMark(address);
}

// A "/" is also a Base64 character, so it goes only where the text before it is complete: whole
// groups of four, or an end in "=". "abcd/" gives "abcd", while "abcdef/" keeps its slash, as six
// characters are no whole groups.
std::string_view StripTrailingSlash(std::string_view base64) {
  if (base64.size() < 2 || base64.back() != '/') return base64;
  const std::string_view before = base64.substr(0, base64.size() - 1);
  if (before.size() % 4 == 0 || before.back() == '=') return before;
  return base64;
}

}  // namespace tarvik::reading
