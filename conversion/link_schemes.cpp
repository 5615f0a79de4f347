#include "conversion/link_schemes.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "conversion/base64.h"

namespace tarvik {
namespace {

// Rows in the order of ConverterField.
constexpr LinkScheme kSchemes[] = {
    {ConverterField::Thunder, "thunder://", "AA", "ZZ", false, 0, ""},
    {ConverterField::FlashGet, "flashget://", "[FLASHGET]", "[FLASHGET]", true, 0, ""},
    {ConverterField::Qqdl, "qqdl://", "", "", false, 0, ""},
    {ConverterField::RayFile, "fs2you://", "", "", false, 7, "http://"},
};

// The codec counts in 32 bits; longer texts go through it in pieces. A piece
// of whole groups encodes or decodes exactly as it would inside the whole.
constexpr size_t kEncodePiece = 3 << 20;
constexpr size_t kDecodePiece = 4 << 20;

void AppendEncoded(std::string& out, std::string_view bytes) {
  do {
    const size_t take = std::min(bytes.size(), kEncodePiece);
    const size_t base = out.size();
    out.resize(base + (take + 2) / 3 * 4 + 1);
    const int32_t written =
        Base64Encode(&out[base], reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<uint32_t>(take));
    out.resize(base + static_cast<size_t>(written));
    bytes.remove_prefix(take);
  } while (!bytes.empty());
}

}  // namespace

// The text's own end counts as a stop character, as the zero byte behind a
// zero-terminated text would: its last, partial group is decoded from a copy
// padded with zero bytes, so the codec never reads past the text.
void AppendBase64Decoded(std::string& out, std::string_view text) {
  for (;;) {
    const size_t whole = std::min(text.size() / 4 * 4, kDecodePiece);
    if (whole == 0) break;
    const size_t base = out.size();
    const size_t room = whole / 4 * 3;
    out.resize(base + room + 1);
    const auto decoded = static_cast<size_t>(Base64Decode(
        reinterpret_cast<unsigned char*>(&out[base]), text.data(), static_cast<uint32_t>(whole)));
    out.resize(base + decoded);
    if (decoded < room) return;
    text.remove_prefix(whole);
  }
  char last_group[4] = {};
  std::copy(text.begin(), text.end(), last_group);
  unsigned char bytes[4];
  const int32_t decoded = Base64Decode(bytes, last_group, sizeof last_group);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(decoded));
}

const LinkScheme& SchemeOf(ConverterField field) {
  return kSchemes[static_cast<int>(field) - static_cast<int>(ConverterField::Thunder)];
}

std::string_view LinkTextOf(ConverterField field, std::string_view text) {
  if (field != ConverterField::Plain && SchemeOf(field).ends_at_ampersand)
    text = text.substr(0, text.find('&'));
  return text;
}

std::string BuildLink(ConverterField field, std::string_view plain) {
  LinkBuilder builder;
  return builder.Build(field, plain);
}

const std::string& LinkBuilder::Build(ConverterField field, std::string_view plain) {
  if (field == ConverterField::Plain) {
    link_.assign(plain);
    return link_;
  }
  const LinkScheme& scheme = SchemeOf(field);
  plain.remove_prefix(std::min(scheme.dropped_bytes, plain.size()));
  payload_.assign(scheme.front_marker).append(plain).append(scheme.back_marker);
  link_.assign(scheme.prefix);
  AppendEncoded(link_, payload_);
  return link_;
}

std::string ParseLink(ConverterField field, std::string_view text) {
  std::string plain;
  ParseLinkInto(field, text, plain);
  return plain;
}

void ParseLinkInto(ConverterField field, std::string_view text, std::string& plain) {
  if (field == ConverterField::Plain) {
    plain.assign(text);
    return;
  }
  text = LinkTextOf(field, text);
  text.remove_prefix(std::min(SchemeOf(field).prefix.size(), text.size()));
  plain.clear();
  AppendBase64Decoded(plain, text);
  AddressFromPayload(field, plain);
}

void AddressFromPayload(ConverterField field, std::string& payload) {
  const LinkScheme& scheme = SchemeOf(field);
  if (payload.size() < scheme.front_marker.size() + scheme.back_marker.size()) {
    payload.assign(scheme.restored_front);
    return;
  }
  payload.resize(payload.size() - scheme.back_marker.size());
  payload.erase(0, scheme.front_marker.size());
  const size_t zero = payload.find('\0');
  if (zero != std::string::npos) payload.resize(zero);
  payload.insert(0, scheme.restored_front);
}

}  // namespace tarvik
