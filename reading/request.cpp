#include "reading/request.h"

#include "reading/forms.h"

namespace tarvik::reading {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscape(std::string& out, unsigned char byte) {
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// Characters that no file name may hold on Linux or Windows.
bool IsForbiddenInName(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case '/':
    case '\\':
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

// The last path segment of an address: after its authority, before any query
// or fragment.
std::string_view LastSegment(std::string_view address) {
  const size_t scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return {};
  std::string_view rest = address.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  const size_t path = rest.find('/');
  if (path == std::string_view::npos) return {};
  return rest.substr(rest.rfind('/') + 1);
}

}  // namespace

void AppendRequest(std::string& out, std::string_view address) {
  for (size_t i = 0; i < address.size(); ++i) {
    const auto byte = static_cast<unsigned char>(address[i]);
    if (byte == '%') {
      if (i + 2 < address.size() && HexValue(address[i + 1]) >= 0 &&
          HexValue(address[i + 2]) >= 0) {
        out += '%';
      } else {
        AppendEscape(out, byte);
      }
    } else if (byte <= 0x20 || byte >= 0x7F) {
      AppendEscape(out, byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
}

std::string FileNameOf(std::string_view address, Charset charset, Charsets& charsets) {
  std::string bytes(LastSegment(address));
  PercentDecode(bytes);
  std::string name;
  Converted conversion = Converted::Done;
  switch (charset) {
    case Charset::Raw:
    case Charset::Utf8:
      name = bytes;
      break;
    case Charset::Gbk:
      if (charsets.Gb18030ToUtf8(bytes, name) != Converted::Done) name = bytes;
      break;
    case Charset::Auto:
      if (DetectCharset(bytes, charsets, name, conversion) != Detected::Gb18030) name = bytes;
      break;
  }
  // Bytes that are no UTF-8 (a name in a charset that neither reading knows)
  // keep their escapes, so the name stays one readable, portable text.
  if (!IsValidUtf8(name)) {
    std::string escaped;
    for (const char c : name) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        AppendEscape(escaped, static_cast<unsigned char>(c));
      } else {
        escaped += c;
      }
    }
    name.swap(escaped);
  }
  for (char& c : name) {
    if (IsForbiddenInName(static_cast<unsigned char>(c))) c = '_';
  }
  if (name == "." || name == "..") name.clear();
  return name;
}

void AppendAria2Entry(std::string& out, std::string_view address, std::string_view name) {
  AppendRequest(out, address);
  out += '\n';
  if (!name.empty()) out.append("  out=").append(name).append("\n");
}

}  // namespace tarvik::reading
