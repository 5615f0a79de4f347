#pragma once
// What can be wrong with a link after its repairs: a Base64 text that cannot
// be decoded whole, and a payload without the scheme's markers. Each finding
// is one line for the user.

#include <string>
#include <string_view>
#include <vector>

#include "conversion/converter_field.h"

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
                     std::vector<std::string>& findings);

// The findings on the decoded payload of a `field` link: markers missing, no
// address. (A zero byte shows when the address is cut there.)
void CheckPayload(ConverterField field, std::string_view payload,
                  std::vector<std::string>& findings);

}  // namespace tarvik::reading
