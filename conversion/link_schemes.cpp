#include "conversion/link_schemes.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "conversion/base64.h"

namespace tarvik {
namespace {

// One row per link field; the columns are LinkScheme's members, in order
// ("&" is ends_at_ampersand, "drop" dropped_bytes).
// clang-format off
constexpr LinkScheme kSchemes[] = {
  // field                     prefix         front_marker  back_marker   &      drop  restored_front
    {ConverterField::Thunder,  "thunder://",  "AA",         "ZZ",         false, 0,    ""},
    {ConverterField::FlashGet, "flashget://", "[FLASHGET]", "[FLASHGET]", true,  0,    ""},
    {ConverterField::Qqdl,     "qqdl://",     "",           "",           false, 0,    ""},
    {ConverterField::RayFile,  "fs2you://",   "",           "",           false, 7,    "http://"},
};
// clang-format on

// SchemeOf finds a field's row by the field's value.
constexpr bool RowsInFieldOrder() {
  for (size_t row = 0; row < std::size(kSchemes); ++row) {
    if (static_cast<size_t>(kSchemes[row].field) !=
        static_cast<size_t>(ConverterField::Thunder) + row) {
      return false;
    }
  }
  return true;
}
static_assert(RowsInFieldOrder(), "kSchemes rows must follow the order of ConverterField");
static_assert(std::size(kSchemes) == std::size(kAllFields) - 1, "one row per link field");

}  // namespace

const LinkScheme& SchemeOf(ConverterField field) {
  return kSchemes[static_cast<int>(field) - static_cast<int>(ConverterField::Thunder)];
}

std::string BuildLink(ConverterField field, std::string_view plain) {
  LinkBuilder builder;
  builder.Build(field, plain);
  return std::move(builder.link_);
}

const std::string& LinkBuilder::Build(ConverterField field, std::string_view plain) {
  if (field == ConverterField::Plain) {
    link_.assign(plain);
    return link_;
  }
  const LinkScheme& scheme = SchemeOf(field);
  plain.remove_prefix(std::min(scheme.dropped_bytes, plain.size()));
  // Joined first, so that the codec runs once over the whole payload.
  payload_.assign(scheme.front_marker).append(plain).append(scheme.back_marker);
  link_.assign(scheme.prefix);
  AppendBase64Encoded(link_, payload_);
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
  const LinkScheme& scheme = SchemeOf(field);
  if (scheme.ends_at_ampersand) text = text.substr(0, text.find('&'));
  text.remove_prefix(std::min(scheme.prefix.size(), text.size()));
  // Decoded behind the restored front, then the markers come off in place.
  plain.assign(scheme.restored_front);
  const size_t start = plain.size();
  AppendBase64Decoded(plain, text);
  const size_t decoded = plain.size() - start;
  const size_t markers = scheme.front_marker.size() + scheme.back_marker.size();
  if (decoded < markers) {
    plain.resize(start);
    return;
  }
  plain.resize(plain.size() - scheme.back_marker.size());
  plain.erase(start, scheme.front_marker.size());
  const size_t zero = plain.find('\0', start);
  if (zero != std::string::npos) plain.resize(zero);
}

}  // namespace tarvik
