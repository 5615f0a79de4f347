#include "reading/repairs.h"

#include <algorithm>
#include <bitset>

#include "conversion/base64.h"
#include "reading/forms.h"
#include "reading/html.h"

namespace tarvik::reading {
namespace {

void UndoHtmlReferences(std::string& text) {
  if (text.find('&') != std::string::npos) text = UnescapeHtml(text);
}

// Only the escapes of the three characters that Base64 shares with URL
// syntax: other escapes are not Base64 text, and stay for the decoder to
// stop at.
void UndoPercentEscapes(std::string& text) {
  size_t to = 0;
  for (size_t from = 0; from < text.size(); ++from, ++to) {
    char c = text[from];
    if (const char escaped = EscapedBase64At(text, from); escaped != 0) {
      c = escaped;
      from += 2;
    }
    text[to] = c;
  }
  text.resize(to);
}

// A mail or forum that wrapped the text put a line break in it.
void UndoLineBreaks(std::string& text) {
  text.erase(
      std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
      text.end());
}

// A form that took the link as form data read its "+" as a blank.
void UndoBlanks(std::string& text) {
  std::replace(text.begin(), text.end(), ' ', '+');
}

void UndoUrlSafeAlphabet(std::string& text) {
  for (char& c : text) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
}

}  // namespace

char EscapedBase64At(std::string_view text, size_t at) {
  if (at + 2 >= text.size() || text[at] != '%') return 0;
  if (HexValue(text[at + 1]) < 0 || HexValue(text[at + 2]) < 0) return 0;
  const char c = static_cast<char>(HexValue(text[at + 1]) * 16 + HexValue(text[at + 2]));
  return c == '+' || c == '/' || c == '=' ? c : 0;
}

const Repair kRepairs[] = {
    {WarningCode::HtmlReferences, "&", UndoHtmlReferences},
    {WarningCode::PercentEscapes, "%", UndoPercentEscapes},
    {WarningCode::LineBreaks, "\r\n", UndoLineBreaks},
    {WarningCode::Blanks, " ", UndoBlanks},
    {WarningCode::UrlSafeAlphabet, "-_", UndoUrlSafeAlphabet},
};

std::string_view Base64Run(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && Base64Value(static_cast<unsigned char>(text[end])) >= 0)
    ++end;
  while (end < text.size() && text[end] == '=')
    ++end;
  return text.substr(0, end);
}

bool NeedsRepair(std::string_view text) {
  static const std::bitset<256> all_triggers = [] {
    std::bitset<256> all;
    for (const Repair& repair : kRepairs) {
      for (const char c : repair.triggers)
        all.set(static_cast<unsigned char>(c));
    }
    return all;
  }();
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return all_triggers[static_cast<unsigned char>(c)]; });
}

void RepairBase64(std::string& text, std::vector<WarningCode>& warnings) {
  std::string before;
  for (const Repair& repair : kRepairs) {
    if (text.find_first_of(repair.triggers) == std::string::npos) continue;
    before.assign(Base64Run(text));
    repair.undo(text);
    if (Base64Run(text) != before) warnings.push_back(repair.warning);
  }
}

}  // namespace tarvik::reading
