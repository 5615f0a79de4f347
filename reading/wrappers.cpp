#include "reading/wrappers.h"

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

std::string_view StripTrailingSlash(std::string_view base64) {
  if (base64.size() < 2 || base64.back() != '/') return base64;
  const std::string_view before = base64.substr(0, base64.size() - 1);
  if (before.size() % 4 == 0 || before.back() == '=') return before;
  return base64;
}

}  // namespace tarvik::reading
