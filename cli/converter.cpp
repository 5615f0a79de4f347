#include "cli/converter.h"

#include <algorithm>
#include <cstdint>

#include "conversion/base64.h"
#include "conversion/link_schemes.h"

namespace tarvik::cli {
namespace {

// A decoded address that is itself a link is unwrapped again, this many
// times at most.
constexpr int kMaxUnwrap = 4;

constexpr ConverterField kLinkForms[] = {ConverterField::Thunder, ConverterField::FlashGet,
                                         ConverterField::Qqdl, ConverterField::RayFile};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool InAlphabet(char c) {
  return Base64Value(static_cast<unsigned char>(c)) >= 0;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // ASCII only: a locale's case rules have no part in a scheme name.
    const char c =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + ('a' - 'A')) : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view LinkText(ConverterField form, std::string_view text) {
  if (SchemeOf(form).ends_at_ampersand) text = text.substr(0, text.find('&'));
  return text;
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// An address is written on one line: a line break in it (a decoded payload
// can hold one, and so can an argument) is written as its URL escape.
void AppendOnOneLine(Output& out, std::string_view address) {
  for (size_t at = 0;;) {
    const size_t line_break = address.find_first_of("\r\n", at);
    out.Append(address.substr(at, line_break - at));
    if (line_break == address.npos) return;
    out.Append(address[line_break] == '\n' ? "%0A" : "%0D");
    at = line_break + 1;
  }
}

}  // namespace

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

ConverterField FormOf(std::string_view text) {
  for (const ConverterField form : kLinkForms) {
    if (StartsWithIgnoringCase(text, SchemeOf(form).prefix)) return form;
  }
  return ConverterField::Plain;
}

std::string UnescapeHtml(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}, {"nbsp;", ' '}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::string_view rest = text.substr(i + 1);
    bool replaced = false;
    for (const auto& [name, c] : kNamed) {
      if (rest.substr(0, name.size()) == name) {
        out += c;
        i += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced && !rest.empty() && rest[0] == '#') {
      const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
      size_t at = hex ? 2 : 1;
      uint32_t code = 0;
      size_t digits = 0;
      while (at < rest.size() && digits < 8) {
        const char c = rest[at];
        int value = -1;
        if (c >= '0' && c <= '9') value = c - '0';
        if (hex && c >= 'a' && c <= 'f') value = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') value = c - 'A' + 10;
        if (value < 0) break;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value);
        ++at;
        ++digits;
      }
      if (digits > 0 && at < rest.size() && rest[at] == ';' && code > 0 && code <= 0x10FFFF &&
          (code < 0xD800 || code > 0xDFFF)) {
        AppendUtf8(out, code);
        i += at + 1;
        replaced = true;
      }
    }
    if (!replaced) out += '&';
  }
  return out;
}

bool CheckLink(ConverterField form, std::string_view text, std::string& reason) {
  const LinkScheme& scheme = SchemeOf(form);
  text = LinkText(form, text);
  if (!StartsWithIgnoringCase(text, scheme.prefix)) {
    reason =
        "not a " + std::string(FormName(form)) + " link (no " + std::string(scheme.prefix) + ")";
    return false;
  }
  const std::string_view base64 = text.substr(scheme.prefix.size());
  size_t data = base64.size();
  while (data > 0 && base64.size() - data < 2 && base64[data - 1] == '=')
    --data;
  for (size_t i = 0; i < data; ++i) {
    if (!InAlphabet(base64[i])) {
      reason = "Base64 text has a stray character at position " + std::to_string(i + 1);
      return false;
    }
  }
  if (base64.size() % 4 != 0) {
    reason = "Base64 text is cut short";
    return false;
  }
  // The bits that the pad characters leave over in the last character are
  // zero in any text that an encoder wrote.
  const size_t pads = base64.size() - data;
  if (pads > 0) {
    const int value = Base64Value(static_cast<unsigned char>(base64[data - 1]));
    if ((value & (pads == 1 ? 0x03 : 0x0F)) != 0) {
      reason = "Base64 text has stray bits before its padding";
      return false;
    }
  }
  std::string payload;
  AppendBase64Decoded(payload, base64);
  const size_t markers = scheme.front_marker.size() + scheme.back_marker.size();
  const std::string_view decoded = payload;
  if (decoded.size() < markers ||
      decoded.substr(0, scheme.front_marker.size()) != scheme.front_marker ||
      decoded.substr(decoded.size() - scheme.back_marker.size()) != scheme.back_marker) {
    reason = "markers " + std::string(scheme.front_marker) + " ... " +
             std::string(scheme.back_marker) + " missing";
    return false;
  }
  if (decoded.size() == markers) {
    reason = "empty address";
    return false;
  }
  if (decoded.find('\0') != decoded.npos) {
    reason = "address holds a zero byte";
    return false;
  }
  return true;
}

Converter::Converter(const Options& options, reading::Charsets& charsets)
    : options_(options), charsets_(charsets) {}

Converter::~Converter() = default;

uint64_t Converter::Finish(Output& /*out*/, Output& /*messages*/) {
  return 0;
}

uint64_t Converter::Convert(std::string_view input, long long number, Output& out,
                            Output& messages) {
  uint64_t failures = 0;
  const auto one = [&](std::string_view text) {
    std::string reason;
    if (!ConvertOne(text, out, reason)) {
      out.Append("\n");
      messages.Append("line " + std::to_string(number) + ": " + reason + "\n");
      ++failures;
    }
  };
  if (!options_.extract) {
    one(input);
    return failures;
  }
  // Copied only where there is a reference to undo: a line may be long.
  std::string unescaped;
  std::string_view text = input;
  if (input.find('&') != input.npos) text = unescaped = UnescapeHtml(input);
  for (size_t at = 0; at < text.size();) {
    // The earliest link of any scheme from here on.
    size_t start = text.npos;
    ConverterField form = ConverterField::Plain;
    for (size_t i = at; i < text.size() && start == text.npos; ++i) {
      const ConverterField found = FormOf(text.substr(i));
      if (found != ConverterField::Plain && (!options_.from || *options_.from == found)) {
        start = i;
        form = found;
      }
    }
    if (start == text.npos) break;
    size_t end = start + SchemeOf(form).prefix.size();
    while (end < text.size() && InAlphabet(text[end]))
      ++end;
    for (int pad = 0; pad < 2 && end < text.size() && text[end] == '='; ++pad)
      ++end;
    one(text.substr(start, end - start));
    at = end;
  }
  return failures;
}

bool Converter::Decode(ConverterField form, std::string_view text, std::string& plain,
                       std::string& reason) {
  if (options_.strict && !CheckLink(form, text, reason)) return false;
  // Room for the whole address at once: growing by doubling would hold the
  // old and the new storage together, for a long link about its own size.
  plain.reserve(text.size() / 4 * 3 + 16);
  ParseLinkInto(form, text, plain);
  return true;
}

bool Converter::ConvertOne(std::string_view input, Output& out, std::string& reason) {
  if (options_.to == OutputForm::Uri || options_.to == OutputForm::Aria2) {
    reason = "--to uri and --to aria2 are not supported by this converter";
    return false;
  }
  std::string& plain = plain_;
  std::string_view text = input;
  ConverterField form;
  if (options_.from) {
    // Exactly as the dialog's field takes it.
    form = *options_.from;
  } else {
    text = Trim(input);
    form = FormOf(text);
  }
  if (form == ConverterField::Plain) {
    std::string_view bytes;
    if (!BytesForLinks(text, bytes, reason)) return false;
    if (options_.strict && bytes.empty()) {
      reason = "empty address";
      return false;
    }
    Write(text, bytes, out);
    return true;
  }
  if (!Decode(form, text, plain, reason)) return false;
  for (int level = 1; !options_.from && level < kMaxUnwrap; ++level) {
    form = FormOf(plain);
    if (form == ConverterField::Plain) break;
    if (!Decode(form, plain, inner_, reason)) return false;
    plain.swap(inner_);
  }
  if (options_.strict && plain.find_first_of("\r\n") != std::string::npos) {
    reason = "address holds a line break";
    return false;
  }
  std::string_view shown = plain;
  if (!PlainForOutput(shown, reason)) return false;
  Write(shown, plain, out);
  return true;
}

// Decoded bytes as they are shown: in UTF-8 unless raw.
bool Converter::PlainForOutput(std::string_view& address, std::string& reason) {
  switch (options_.charset) {
    case reading::Charset::Raw:
      return true;
    case reading::Charset::Utf8:
      if (reading::IsValidUtf8(address)) return true;
      reason = "address is not valid UTF-8";
      return !options_.strict;
    case reading::Charset::Auto:
      // Many UTF-8 texts are valid GBK too, so UTF-8 is tried first.
      if (reading::IsValidUtf8(address)) return true;
      [[fallthrough]];
    case reading::Charset::Gbk:
      switch (charsets_.Gb18030ToUtf8(address, shown_)) {
        case reading::Converted::Done:
          address = shown_;
          return true;
        case reading::Converted::Invalid:
          reason = "address is not valid GBK";
          return !options_.strict;
        case reading::Converted::Unavailable:
          reason = "no GBK converter on this system";
          return false;
      }
  }
  return true;
}

// The bytes of a plain address typed as text, as they go into links.
bool Converter::BytesForLinks(std::string_view plain_input, std::string_view& bytes,
                              std::string& reason) {
  bytes = plain_input;
  if (options_.charset == reading::Charset::Gbk) {
    switch (charsets_.Utf8ToGbk(plain_input, scratch_)) {
      case reading::Converted::Done:
        bytes = scratch_;
        return true;
      case reading::Converted::Invalid:
        reason = "address has no GBK form";
        return !options_.strict;
      case reading::Converted::Unavailable:
        reason = "no GBK converter on this system";
        return false;
    }
  }
  if (options_.charset == reading::Charset::Utf8 && options_.strict &&
      !reading::IsValidUtf8(bytes)) {
    reason = "address is not valid UTF-8";
    return false;
  }
  return true;
}

void Converter::Write(std::string_view plain_shown, std::string_view payload, Output& out) {
  const bool all = options_.to == OutputForm::All;
  for (const ConverterField form : kAllFields) {
    if (!all && LinkFieldOf(options_.to) != form) continue;
    if (all) {
      out.Append(FormName(form));
      out.Append(": ");
    }
    if (form == ConverterField::Plain) {
      AppendOnOneLine(out, plain_shown);
    } else {
      links_.Write(form, payload, out);
    }
    out.Append("\n");
  }
}

}  // namespace tarvik::cli
