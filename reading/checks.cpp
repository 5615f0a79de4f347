/*
 * Works out from the decoder's byte count alone where the alphabet characters of a link's text
 * end, then judges the padding and leftover bits from there. The text check and the payload check
 * each append at most one finding to the caller's list.
 */
#include "reading/checks.h"

#include <cstdio>

#include "conversion/base64.h"
#include "conversion/link_schemes.h"
#include "reading/forms.h"

namespace tarvik::reading {
namespace {

std::string Shown(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // A blank, a control character or a byte beyond ASCII is given as hex: a blank becomes 0x20.
  if (byte > 0x20 && byte < 0x7F) return std::string("'") + c + "'";
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  return hex;
}

}  // namespace

size_t Base64DataLength(std::string_view base64, size_t decoded) {
  // Each group of four characters gives three bytes, a last group of k
  // characters k - 1 bytes; a group of one character gives none.
  size_t data = decoded / 3 * 4 + (decoded % 3 == 0 ? 0 : decoded % 3 + 1);
  // A lone character in the last group gave no byte, so `decoded` misses it: "QUJDR" gives 3
  // bytes, hence 4, and the "R" makes it 5.
  if (data < base64.size() && Base64Value(static_cast<unsigned char>(base64[data])) >= 0) ++data;
  return data;
}

void CheckBase64Text(std::string_view base64, size_t decoded, bool pedantic,
                     std::vector<Warning>& findings) {
  const size_t data = Base64DataLength(base64, decoded);
  size_t end = data;
  while (end < base64.size() && end - data < 2 && base64[end] == '=')
    ++end;
  if (end < base64.size()) {
    findings.push_back(
        {WarningCode::StrayCharacter, {Shown(base64[end]), std::to_string(end + 1)}});
    return;
  }
  const size_t pads = end - data;
  if (data % 4 == 1) {
    findings.push_back({WarningCode::CutShort});
    return;
  }
  if (data % 4 != 0 && (data + pads) % 4 != 0) {
    findings.push_back({WarningCode::LacksPadding});
    return;
  }
  if (pedantic && data % 4 != 0 && HasStrayBits(base64, data))
    findings.push_back({WarningCode::StrayBits});
}

bool ReadsWhole(std::string_view base64, size_t decoded) {
  const size_t data = Base64DataLength(base64, decoded);
  size_t end = data;
  while (end < base64.size() && end - data < 2 && base64[end] == '=')
    ++end;
  if (end < base64.size() || data % 4 == 1) return false;
  const size_t pads = end - data;
  if (data % 4 == 0 || (data + pads) % 4 == 0) return true;
  // Without padding, "QUI" passes, as the low two bits of "I" (8) are zero; "QUJ" fails, "J" being
  // 9. Partial padding, as in "QQ=", fails too.
  return pads == 0 && !HasStrayBits(base64, data);
}

bool HasStrayBits(std::string_view base64, size_t data) {
  // The bits that padding leaves over in the last character are zero in any
  // text that an encoder wrote.
  const int value = Base64Value(static_cast<unsigned char>(base64[data - 1]));
  // Three characters carry 18 bits for 2 bytes, leaving 2; two carry 12 for 1 byte, leaving 4.
  return (value & (data % 4 == 3 ? 0x03 : 0x0F)) != 0;
}

void CheckPayload(ConverterField field, std::string_view payload, std::vector<Warning>& findings) {
  const LinkScheme& scheme = SchemeOf(field);
  const size_t markers = scheme.front_marker.size() + scheme.back_marker.size();
  if (!HoldsMarkers(field, payload)) {
    findings.push_back({WarningCode::MarkersMissing,
                        {std::string(scheme.front_marker), std::string(scheme.back_marker)}});
  } else if (payload.size() == markers) {
    // The markers are known to be there without overlapping, so equal sizes mean nothing lies
    // between them.
    findings.push_back({WarningCode::EmptyAddress});
  }
}

}  // namespace tarvik::reading
