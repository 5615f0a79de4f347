#include "reading/forms.h"

#include "conversion/link_schemes.h"

namespace tarvik::reading {
namespace {

char Lower(char c) {
  // ASCII only: a locale's case rules have no part in a scheme name.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

constexpr std::string_view kSeparator = "://";
constexpr std::string_view kEncodedSeparator = "%3a%2f%2f";

// For a text of no form: the link field whose scheme name it starts with,
// followed by ":"; else Plain.
ConverterField BrokenPrefixOf(std::string_view text) {
  if (text.empty() || !MayStartLink(text[0])) return ConverterField::Plain;
  for (const ConverterField field : kLinkFields) {
    const std::string_view prefix = SchemeOf(field).prefix;
    const std::string_view name = prefix.substr(0, prefix.size() - kSeparator.size() + 1);
    if (StartsWithIgnoringCase(text, name)) return field;
  }
  return ConverterField::Plain;
}

}  // namespace

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  // Most links are written as their scheme writes them.
  if (text.compare(0, prefix.size(), prefix) == 0) return true;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

Form FormOf(std::string_view text) {
  if (text.empty() || !MayStartLink(text[0])) return {};
  const char first = Lower(text[0]);
  for (const ConverterField field : kLinkFields) {
    const std::string_view prefix = SchemeOf(field).prefix;
    if (prefix[0] != first) continue;
    if (StartsWithIgnoringCase(text, prefix)) return {field, prefix.size(), false};
    const std::string_view name = prefix.substr(0, prefix.size() - kSeparator.size());
    if (StartsWithIgnoringCase(text, name) &&
        StartsWithIgnoringCase(text.substr(name.size()), kEncodedSeparator)) {
      return {field, name.size() + kEncodedSeparator.size(), true};
    }
  }
  return {};
}

Recognised Recognise(std::string_view text) {
  Recognised recognised;
  recognised.form = FormOf(text);
  if (recognised.form.field != ConverterField::Plain) {
    // A link's prefix is a scheme and ":" unless its ":" is escaped.
    recognised.has_scheme = !recognised.form.percent_encoded;
  } else {
    recognised.broken_prefix = BrokenPrefixOf(text);
    recognised.has_scheme = HasScheme(text);
  }
  return recognised;
}

bool HasScheme(std::string_view text) {
  if (text.empty() || (Lower(text[0]) < 'a' || Lower(text[0]) > 'z')) return false;
  // "C:\Users" and "C:/Users" are a Windows path's drive, no scheme.
  if (text.size() >= 3 && text[1] == ':' && (text[2] == '\\' || text[2] == '/')) return false;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = Lower(text[i]);
    if (c == ':') return true;
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
      return false;
  }
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void PercentDecode(std::string& text) {
  size_t to = 0;
  for (size_t from = 0; from < text.size(); ++from) {
    if (text[from] == '%' && from + 2 < text.size() && HexValue(text[from + 1]) >= 0 &&
        HexValue(text[from + 2]) >= 0) {
      text[to++] = static_cast<char>(HexValue(text[from + 1]) * 16 + HexValue(text[from + 2]));
      from += 2;
    } else {
      text[to++] = text[from];
    }
  }
  text.resize(to);
}

}  // namespace tarvik::reading
