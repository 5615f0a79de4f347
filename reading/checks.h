#pragma once
// What can be wrong with a link after its repairs: a Base64 text that cannot
// be decoded whole, and a payload without the scheme's markers. Each finding
// is a warning for the user.

#include <string>
#include <string_view>
#include <vector>

#include "conversion/converter_field.h"
#include "conversion/link_schemes.h"
#include "reading/forms.h"
#include "reading/warnings.h"

namespace tarvik::reading {

// The length of the alphabet characters that start `base64`, of which the
// lenient decoder made `decoded` bytes (it stops at the first other one).
size_t Base64DataLength(std::string_view base64, size_t decoded);

// The findings on `base64`, the text behind a link's prefix (after the
// FlashGet cut), of which the lenient decoder made `decoded` bytes: a stray
// character, a character left over, missing padding, and, with `pedantic`,
// bits left over before the padding (which no encoder writes, but which
// change nothing).
void CheckBase64Text(std::string_view base64, size_t decoded, bool pedantic,
                     std::vector<Warning>& findings);

// Whether `base64`, of which the lenient decoder made `decoded` bytes, is
// read whole: nothing stray after its alphabet characters and padding, no
// character left over, and, where the padding is missing, no bits left over
// either (so that the text is how an encoder that leaves the padding out
// writes it, not one cut short).
bool ReadsWhole(std::string_view base64, size_t decoded);

// Whether the padded Base64 text `base64`, whose first `data` characters
// (not a multiple of four) are its alphabet characters, has bits left over
// in the last of them: no encoder writes them, but they change nothing.
bool HasStrayBits(std::string_view base64, size_t data);

// Whether the decoded payload of a `field` link starts with the scheme's
// front marker and ends with its back marker, the two not overlapping.
inline bool HoldsMarkers(ConverterField field, std::string_view payload) {
  const LinkScheme& scheme = SchemeOf(field);
  const std::string_view front = scheme.front_marker;
  const std::string_view back = scheme.back_marker;
  return payload.size() >= front.size() + back.size() && StartsWith(payload, front) &&
         StartsWith(payload.substr(payload.size() - back.size()), back);
}

// The findings on the decoded payload of a `field` link: markers missing, no
// address. (A zero byte shows when the address is cut there.)
void CheckPayload(ConverterField field, std::string_view payload, std::vector<Warning>& findings);

}  // namespace tarvik::reading
