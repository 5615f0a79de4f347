#include "reading/everyday.h"

#include <cstdint>
#include <cstring>

#include "conversion/base64.h"
#include "conversion/link_schemes.h"
#include "reading/characters.h"
#include "reading/charsets.h"
#include "reading/checks.h"
#include "reading/forms.h"
#include "reading/wrappers.h"

namespace tarvik::reading {
namespace {

// Longer links are rare enough to take the full way: the codec counts in 32
// bits.
constexpr size_t kLongestText = 1 << 24;

// The scheme whose prefix `input` starts with, exactly as the scheme writes
// it; else null.
const LinkScheme* SchemeWritten(std::string_view input) {
  for (const ConverterField field : kLinkFields) {
    const LinkScheme& scheme = SchemeOf(field);
    if (StartsWith(input, scheme.prefix)) return &scheme;
  }
  return nullptr;
}

}  // namespace

ConverterField ReadEverydayLink(std::string_view input, bool strict, std::string& room,
                                std::string_view& address) {
  if (input.empty() || !MayStartLink(input[0])) return ConverterField::Plain;
  const LinkScheme* const scheme = SchemeWritten(input);
  if (scheme == nullptr) return ConverterField::Plain;
  const std::string_view base64 = input.substr(scheme->prefix.size());
  if (base64.empty() || base64.size() % 4 != 0 || base64.size() > kLongestText)
    return ConverterField::Plain;
  const size_t pads = base64.back() != '=' ? 0 : base64[base64.size() - 2] != '=' ? 1 : 2;
  const size_t data = base64.size() - pads;
  if (strict && pads > 0 && HasStrayBits(base64, data)) return ConverterField::Plain;
  // The payload is decoded behind room for the restored front, which then
  // goes right before the address, over the front marker.
  const std::string_view restored = scheme->restored_front;
  const size_t needed = restored.size() + base64.size() / 4 * 3 + 1;
  if (room.size() < needed) room.resize(needed);
  char* const payload = &room[restored.size()];
  const auto decoded =
      static_cast<size_t>(Base64Decode(reinterpret_cast<unsigned char*>(payload), base64.data(),
                                       static_cast<uint32_t>(base64.size())));
  const std::string_view front = scheme->front_marker;
  const std::string_view back = scheme->back_marker;
  const std::string_view bytes(payload, decoded);
  // Three bytes for each whole group, one less for each padding character:
  // fewer, and the decoder stopped at a character of the text.
  if (decoded != data / 4 * 3 + (pads == 0 ? 0 : 3 - pads) ||
      decoded == front.size() + back.size() || !HoldsMarkers(scheme->field, bytes) ||
      !IsPrintableAscii(bytes)) {
    return ConverterField::Plain;
  }
  char* const start = payload + front.size() - restored.size();
  if (!restored.empty()) std::memcpy(start, restored.data(), restored.size());
  address = std::string_view(start, restored.size() + decoded - front.size() - back.size());
  // Browsers leave blanks at an address's ends out of it: the full way says so.
  if (address.empty() || address.front() == ' ' || address.back() == ' ')
    return ConverterField::Plain;
  if (MayStartLink(address[0]) && FormOf(address).field != ConverterField::Plain)
    return ConverterField::Plain;
  return scheme->field;
}

bool IsEverydayAddress(std::string_view input) {
  if (input.empty() || !HasScheme(input) || input.back() == 0x7F || MayEndWrapped(input) ||
      SentenceEndOf(input) > 0) {
    return false;
  }
  // An HTML character reference ("&amp;") is undone with a warning.
  if (const size_t amp = input.find('&'); amp != input.npos && input.find(';', amp) != input.npos)
    return false;
  if (MayStartLink(input[0])) {
    const Recognised recognised = Recognise(input);
    if (recognised.form.field != ConverterField::Plain ||
        recognised.broken_prefix != ConverterField::Plain) {
      return false;
    }
  }
  return IsPrintableAscii(input) || FindHidden(input).kind == Hidden::None;
}

}  // namespace tarvik::reading
