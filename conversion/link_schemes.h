#pragma once
// The four link schemes, as data (one row each, found with SchemeOf), and
// what is done with them: building a link from a plain address (BuildLink, or
// LinkBuilder, which reuses its storage), parsing one back (ParseLink, or
// ParseLinkInto, which reuses the caller's string), and the steps of parsing
// that the reading layer takes one at a time (LinkTextOf, Base64TextOf,
// AddressFromPayload).
//
// A link is the scheme's prefix followed by the Base64 text of a payload:
// front marker + the plain address (less its first bytes, for RayFile) + back
// marker. Parsing takes the link apart by counting bytes only: prefixes and
// markers are never compared with their expected text, and any text yields a
// plain address. All texts are byte strings taken as they are: no character
// set conversion, no escaping, no trimming, no change of case. No length
// limit applies anywhere.

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "conversion/converter_field.h"

namespace tarvik {

struct LinkScheme {
  ConverterField field;
  std::string_view prefix;
  std::string_view front_marker;
  std::string_view back_marker;
  // Parsing ends the field text at its first "&" (what follows is a tail of
  // parameters, not part of the link).
  bool ends_at_ampersand;
  // Leading bytes of the plain address left out of the payload...
  size_t dropped_bytes;
  // ...and the text put back in front of the decoded payload in their place.
  // A link of such a scheme carries only the addresses that begin with it.
  std::string_view restored_front;
};

// One row per link field; the columns are LinkScheme's members, in order
// ("&" is ends_at_ampersand, "drop" dropped_bytes).
// clang-format off
inline constexpr LinkScheme kSchemes[] = {
  // field                     prefix         front_marker  back_marker   &      drop  restored_front
    {ConverterField::Thunder,  "thunder://",  "AA",         "ZZ",         false, 0,    ""},
    {ConverterField::FlashGet, "flashget://", "[FLASHGET]", "[FLASHGET]", true,  0,    ""},
    {ConverterField::Qqdl,     "qqdl://",     "",           "",           false, 0,    ""},
    {ConverterField::RayFile,  "fs2you://",   "",           "",           false, 7,    "http://"},
};
// clang-format on

static_assert(
    [] {
      if (std::size(kSchemes) != std::size(kLinkFields)) return false;
      for (size_t row = 0; row < std::size(kSchemes); ++row) {
        if (kSchemes[row].field != kLinkFields[row]) return false;
        if (kSchemes[row].restored_front.size() != kSchemes[row].dropped_bytes) return false;
      }
      return true;
    }(),
    "one row per link field, in dialog order; a scheme restores as many bytes as it drops");

// The row of a link field; `field` must not be Plain.
constexpr const LinkScheme& SchemeOf(ConverterField field) {
  size_t row = 0;
  while (row + 1 < std::size(kSchemes) && kSchemes[row].field != field)
    ++row;
  return kSchemes[row];
}

// Whether the link of `field` gives back every address as it is: one whose
// scheme restores a front of its own gives back only the addresses that begin
// with it. For Plain, true.
constexpr bool CarriesEveryAddress(ConverterField field) {
  return field == ConverterField::Plain || SchemeOf(field).restored_front.empty();
}

// The part of a link field's text that is the link: for FlashGet the text up
// to its first "&", else the whole text. For Plain the text itself.
std::string_view LinkTextOf(ConverterField field, std::string_view text);

// The link of `field`'s scheme for the plain address `plain`. For Plain the
// address itself. An address shorter than the scheme's dropped bytes leaves
// an empty remainder.
std::string BuildLink(ConverterField field, std::string_view plain);

// BuildLink with storage of its own that is reused from one link to the
// next: no allocation once it has grown to the size of the links built.
class LinkBuilder {
 public:
  // The link; valid until the next call.
  const std::string& Build(ConverterField field, std::string_view plain);

  // The size of the link of `field` for an address of `plain_size` bytes.
  static size_t LinkSize(ConverterField field, size_t plain_size);

  // Writes the link that Build makes to `out`, which needs room for
  // LinkSize + 1 bytes: a zero byte follows the link. `plain` must not lie
  // in that room.
  void BuildInto(char* out, ConverterField field, std::string_view plain);

  // Gives back the storage that is far larger than the largest link built
  // since the last call needs (FitKeptStorage); storage of everyday size
  // stays for the next link.
  void GiveBackUnneeded();

 private:
  friend std::string BuildLink(ConverterField field, std::string_view plain);

  size_t Join(ConverterField field, std::string_view plain);
  void WriteLink(char* out, ConverterField field, size_t payload_size);

  std::string payload_;
  std::string link_;
  // The largest link that Build made since the last GiveBackUnneeded.
  size_t needed_ = 0;
};

// The plain address that the text of `field` stands for. For Plain the text
// itself. A text shorter than its prefix leaves an empty Base64 text; a
// decoded payload shorter than its two markers gives the empty address; a
// payload that holds a zero byte loses its markers by count, and the address
// ends at its first zero byte.
std::string ParseLink(ConverterField field, std::string_view text);

// The Base64 text of a `field` link field's text, as ParseLink decodes it:
// after the FlashGet cut, less the prefix's length (by count).
std::string_view Base64TextOf(ConverterField field, std::string_view text);

// Turns the decoded payload of a `field` link into the plain address it
// stands for, in place, as ParseLink does: the markers come off by count (a
// payload shorter than both gives the empty address), the restored front
// goes on, and the address ends at its first zero byte. Returns whether the
// address was cut at such a zero byte.
bool AddressFromPayload(ConverterField field, std::string& payload);

// The same, into `plain`, whose storage is reused: no allocation once it has
// grown to the size of the addresses seen. `text` must not lie in `plain`.
void ParseLinkInto(ConverterField field, std::string_view text, std::string& plain);

}  // namespace tarvik
