#include "conversion/link_schemes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "conversion/base64.h"
#include "conversion/kept_storage.h"

namespace tarvik {
namespace {

// Copies `text` to `out` and returns the end of the copy. Prefixes and
// markers are short: up to sixteen bytes go as two words that may overlap,
// which costs less than a call.
char* CopyShort(std::string_view text, char* out) {
  const size_t size = text.size();
  const auto copy = [&](auto word, size_t at) {
    std::memcpy(&word, text.data() + at, sizeof word);
    std::memcpy(out + at, &word, sizeof word);
  };
  if (size >= 8 && size <= 16) {
    copy(uint64_t{}, 0);
    copy(uint64_t{}, size - 8);
  } else if (size >= 4 && size < 8) {
    copy(uint32_t{}, 0);
    copy(uint32_t{}, size - 4);
  } else if (size >= 2 && size < 4) {
    copy(uint16_t{}, 0);
    copy(uint16_t{}, size - 2);
  } else {
    std::copy(text.begin(), text.end(), out);
  }
  return out + size;
}

// The size of the payload of a `scheme` link for an address of `plain_size`
// bytes: the markers and the address less its dropped bytes.
size_t PayloadSize(const LinkScheme& scheme, size_t plain_size) {
  return scheme.front_marker.size() + (plain_size - std::min(scheme.dropped_bytes, plain_size)) +
         scheme.back_marker.size();
}

// The payload decoded at `start` of `text` becomes the address: it moves
// over the front marker and ends at its first zero byte, or before the back
// marker; one resize cuts the string there. A payload shorter than its two
// markers leaves nothing. Returns whether a zero byte cut it.
bool AddressFromPayloadAt(const LinkScheme& scheme, std::string& text, size_t start) {
  const size_t decoded = text.size() - start;
  const size_t markers = scheme.front_marker.size() + scheme.back_marker.size();
  if (decoded < markers) {
    text.resize(start);
    return false;
  }
  char* address = &text[start];
  const size_t kept = decoded - markers;
  std::copy(address + scheme.front_marker.size(), address + scheme.front_marker.size() + kept,
            address);
  const void* zero = std::memchr(address, 0, kept);
  text.resize(start + (zero == nullptr
                           ? kept
                           : static_cast<size_t>(static_cast<const char*>(zero) - address)));
  return zero != nullptr;
}

}  // namespace

std::string_view LinkTextOf(ConverterField field, std::string_view text) {
  if (field != ConverterField::Plain && SchemeOf(field).ends_at_ampersand)
    text = text.substr(0, text.find('&'));
  return text;
}

std::string BuildLink(ConverterField field, std::string_view plain) {
  LinkBuilder builder;
  builder.Build(field, plain);
  return std::move(builder.link_);
}

const std::string& LinkBuilder::Build(ConverterField field, std::string_view plain) {
  if (field == ConverterField::Plain) {
    link_.assign(plain);
    needed_ = std::max(needed_, link_.size());
    return link_;
  }
  // Joined before link_ is sized, as `plain` may lie in it. The codec's zero
  // byte falls on the string's own terminator.
  const size_t payload = Join(field, plain);
  link_.resize(LinkSize(field, plain.size()));
  WriteLink(&link_[0], field, payload);
  needed_ = std::max(needed_, link_.size());
  return link_;
}

void LinkBuilder::GiveBackUnneeded() {
  // A payload is never longer than its link.
  FitKeptStorage(payload_, needed_);
  FitKeptStorage(link_, needed_);
  needed_ = 0;
}

size_t LinkBuilder::LinkSize(ConverterField field, size_t plain_size) {
  if (field == ConverterField::Plain) return plain_size;
  const LinkScheme& scheme = SchemeOf(field);
  return scheme.prefix.size() + (PayloadSize(scheme, plain_size) + 2) / 3 * 4;
}

void LinkBuilder::BuildInto(char* out, ConverterField field, std::string_view plain) {
  if (field == ConverterField::Plain) {
    std::copy(plain.begin(), plain.end(), out);
    out[plain.size()] = '\0';
    return;
  }
  WriteLink(out, field, Join(field, plain));
}

// Joined first, so that the codec runs once over the whole payload. payload_
// grows as needed and shrinks only in GiveBackUnneeded: its first bytes, as
// many as this returns, are the payload.
size_t LinkBuilder::Join(ConverterField field, std::string_view plain) {
  const LinkScheme& scheme = SchemeOf(field);
  const size_t size = PayloadSize(scheme, plain.size());
  plain.remove_prefix(std::min(scheme.dropped_bytes, plain.size()));
  const std::string_view front = scheme.front_marker;
  const std::string_view back = scheme.back_marker;
  if (payload_.size() < size) payload_.resize(size);
  char* const payload = &payload_[0];
  CopyShort(front, payload);
  std::copy(plain.begin(), plain.end(), payload + front.size());
  CopyShort(back, payload + front.size() + plain.size());
  return size;
}

void LinkBuilder::WriteLink(char* out, ConverterField field, size_t payload_size) {
  out = CopyShort(SchemeOf(field).prefix, out);
  Base64EncodeAny(out, reinterpret_cast<const unsigned char*>(payload_.data()), payload_size);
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
  // Decoded behind the restored front, then the markers come off in place.
  plain.assign(scheme.restored_front);
  AppendBase64Decoded(plain, Base64TextOf(field, text));
  AddressFromPayloadAt(scheme, plain, scheme.restored_front.size());
}

std::string_view Base64TextOf(ConverterField field, std::string_view text) {
  text = LinkTextOf(field, text);
  text.remove_prefix(std::min(SchemeOf(field).prefix.size(), text.size()));
  return text;
}

bool AddressFromPayload(ConverterField field, std::string& payload) {
  const LinkScheme& scheme = SchemeOf(field);
  payload.insert(0, scheme.restored_front);
  return AddressFromPayloadAt(scheme, payload, scheme.restored_front.size());
}

}  // namespace tarvik
