#include "reading/wrappers.h"

#include <algorithm>
#include <iterator>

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
  if (amp == std::string_view::npos || text.size() - amp > 10) return false;
  for (size_t i = amp + 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#'))
      return false;
  }
  return true;
}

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

}  // namespace

std::string_view StripWrappers(std::string_view text) {
  // No wrapper starts with a letter or digit, and none ends with one or "=".
  if (!text.empty() && IsAsciiAlphanumeric(text.front()) &&
      (IsAsciiAlphanumeric(text.back()) || text.back() == '=')) {
    return text;
  }
  for (bool changed = true; changed;) {
    changed = false;
    text = TrimBlanks(text);
    for (const auto& [open, close] : kPairs) {
      if (!StartsWith(text, open)) continue;
      text.remove_prefix(open.size());
      if (EndsWith(text, close)) text.remove_suffix(close.size());
      changed = true;
      break;
    }
  }
  return text;
}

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

bool MayEndWrapped(std::string_view address) {
  if (address.empty()) return false;
  const auto last = static_cast<unsigned char>(address.back());
  return last >= 0x80 || last <= 0x20 || EndsInMarkAfterWideMark(address);
}

std::string_view StripTrailingSlash(std::string_view base64) {
  if (base64.size() < 2 || base64.back() != '/') return base64;
  const std::string_view before = base64.substr(0, base64.size() - 1);
  if (before.size() % 4 == 0 || before.back() == '=') return before;
  return base64;
}

}  // namespace tarvik::reading
