#include "web/browser_charsets.h"

#include <emscripten.h>

namespace tarvik::web {
namespace {

using reading::Converted;

// Decodes `size` GB18030 bytes at `bytes` into UTF-8 at `out` (room for
// `capacity` bytes). Returns the UTF-8 length, -1 for bytes that are not
// GB18030, -2 where the runtime has no GB18030 decoder.
// clang-format off
EM_JS(int, DecodeGb18030, (const char* bytes, size_t size, char* out, size_t capacity), {
  if (!Module.tarvikGbkDecoder) {
    try {
      Module.tarvikGbkDecoder = new TextDecoder('gb18030', {fatal: true});
    } catch (e) {
      return -2;
    }
  }
  let text;
  try {
    text = Module.tarvikGbkDecoder.decode(HEAPU8.subarray(bytes, bytes + size));
  } catch (e) {
    return -1;
  }
  return new TextEncoder().encodeInto(text, HEAPU8.subarray(out, out + capacity)).written;
});

// Fills `table` (65536 entries) with the inverse of the runtime's GBK
// decoder: one entry per BMP code point that some one- or two-byte sequence
// decodes to, the first such sequence in byte order. Returns 0 where the
// runtime has no GB18030 decoder.
EM_JS(int, FillGbkTable, (uint16_t* table), {
  let decoder;
  try {
    decoder = new TextDecoder('gb18030');
  } catch (e) {
    return 0;
  }
  const gbkOf = HEAPU16.subarray(table >> 1, (table >> 1) + 65536);
  const put = (codePoint, bytes) => {
    if (codePoint !== 0xFFFD && codePoint < 0x10000 && gbkOf[codePoint] === 0) gbkOf[codePoint] = bytes;
  };
  // The single byte 0x80 first: the decoder reads it as the euro sign, and
  // GBK writes the euro sign so.
  put(decoder.decode(Uint8Array.of(0x80)).codePointAt(0), 0x80);
  const trails = [];
  for (let trail = 0x40; trail <= 0xFE; ++trail) {
    if (trail !== 0x7F) trails.push(trail);
  }
  const row = new Uint8Array(trails.length * 2);
  for (let lead = 0x81; lead <= 0xFE; ++lead) {
    trails.forEach((trail, i) => { row[2 * i] = lead; row[2 * i + 1] = trail; });
    const text = decoder.decode(row);
    if (text.length === trails.length) {
      // Every pair of the row read as one BMP character.
      trails.forEach((trail, i) => put(text.charCodeAt(i), lead << 8 | trail));
    } else {
      trails.forEach(trail => {
        const one = decoder.decode(Uint8Array.of(lead, trail));
        if (one.length === 1) put(one.charCodeAt(0), lead << 8 | trail);
      });
    }
  }
  return 1;
});
// clang-format on

// The code point of the UTF-8 sequence at `at` in valid UTF-8 `text`, and
// `at` moved past it.
uint32_t NextCodePoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(text[i]));
  };
  const uint32_t lead = byte(at);
  if (lead < 0x80) {
    at += 1;
    return lead;
  }
  if (lead < 0xE0) {
    const uint32_t code = (lead & 0x1F) << 6 | (byte(at + 1) & 0x3F);
    at += 2;
    return code;
  }
  if (lead < 0xF0) {
    const uint32_t code = (lead & 0x0F) << 12 | (byte(at + 1) & 0x3F) << 6 | (byte(at + 2) & 0x3F);
    at += 3;
    return code;
  }
  const uint32_t code = (lead & 0x07) << 18 | (byte(at + 1) & 0x3F) << 12 |
                        (byte(at + 2) & 0x3F) << 6 | (byte(at + 3) & 0x3F);
  at += 4;
  return code;
}

}  // namespace

Converted BrowserCharsets::Gb18030ToUtf8(std::string_view in, std::string& out) {
  // One GB18030 byte gives at most three UTF-8 bytes (0x80, the euro sign).
  out.resize(in.size() * 3);
  const int written = DecodeGb18030(in.data(), in.size(), out.data(), out.size());
  if (written < 0) {
    out.clear();
    return written == -2 ? Converted::Unavailable : Converted::Invalid;
  }
  out.resize(static_cast<size_t>(written));
  return Converted::Done;
}

Converted BrowserCharsets::Utf8ToGbk(std::string_view in, std::string& out) {
  out.clear();
  if (!reading::IsValidUtf8(in)) return Converted::Invalid;
  bool ascii_only = true;
  for (const char c : in)
    ascii_only = ascii_only && static_cast<unsigned char>(c) < 0x80;
  if (ascii_only) {
    out.assign(in);
    return Converted::Done;
  }
  if (table_state_ == Table::NotBuilt) {
    gbk_of_.assign(0x10000, 0);
    table_state_ = FillGbkTable(gbk_of_.data()) != 0 ? Table::Built : Table::Unavailable;
  }
  if (table_state_ == Table::Unavailable) return Converted::Unavailable;
  for (size_t at = 0; at < in.size();) {
    const uint32_t code = NextCodePoint(in, at);
    if (code < 0x80) {
      out += static_cast<char>(code);
      continue;
    }
    const uint16_t bytes = code < 0x10000 ? gbk_of_[code] : 0;
    if (bytes == 0) return Converted::Invalid;
    if (bytes >= 0x100) out += static_cast<char>(bytes >> 8);
    out += static_cast<char>(bytes & 0xFF);
  }
  return Converted::Done;
}

}  // namespace tarvik::web
