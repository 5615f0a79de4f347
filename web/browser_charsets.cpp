#include "web/browser_charsets.h"

#include <emscripten.h>

#include <iterator>

namespace tarvik::web {
namespace {

using reading::Converted;

// Decodes `size` bytes at `bytes`, in the charset whose TextDecoder label is
// the NUL-terminated `label`, into UTF-8 at `out` (room for `capacity`
// bytes). Returns the UTF-8 length, -1 for bytes that are not text in it, -2
// where the runtime has no such decoder.
// clang-format off
EM_JS(int, DecodeBytes, (const char* label, const char* bytes, size_t size, char* out, size_t capacity), {
  const name = UTF8ToString(label);
  Module.tarvikDecoders = Module.tarvikDecoders || {};
  if (!Module.tarvikDecoders[name]) {
    try {
      Module.tarvikDecoders[name] = new TextDecoder(name, {fatal: true});
    } catch (e) {
      return -2;
    }
  }
  let text;
  try {
    text = Module.tarvikDecoders[name].decode(HEAPU8.subarray(bytes, bytes + size));
  } catch (e) {
    return -1;
  }
  return new TextEncoder().encodeInto(text, HEAPU8.subarray(out, out + capacity)).written;
});

// Fills `table` (65536 entries) with the inverse of the runtime's decoder
// for `label`: one entry per BMP code point beyond ASCII and the C1 controls
// that some one- or two-byte sequence decodes to, the first such sequence in
// byte order. Returns 0 where the runtime has no such decoder.
EM_JS(int, FillTable, (const char* label, uint16_t* table), {
  let decoder;
  try {
    decoder = new TextDecoder(UTF8ToString(label));
  } catch (e) {
    return 0;
  }
  const bytesOf = HEAPU16.subarray(table >> 1, (table >> 1) + 65536);
  const put = (codePoint, bytes) => {
    if (codePoint >= 0xA0 && codePoint !== 0xFFFD && codePoint < 0x10000 && bytesOf[codePoint] === 0)
      bytesOf[codePoint] = bytes;
  };
  // Single bytes first: GB18030 reads 0x80 as the euro sign, and GBK writes
  // the euro sign so; Shift_JIS has its half-width katakana there.
  for (let byte = 0x80; byte <= 0xFF; ++byte) {
    const one = decoder.decode(Uint8Array.of(byte));
    if (one.length === 1) put(one.charCodeAt(0), byte);
  }
  const trails = [];
  for (let trail = 0x40; trail <= 0xFE; ++trail) {
    if (trail !== 0x7F) trails.push(trail);
  }
  const row = new Uint8Array(trails.length * 2);
  for (let lead = 0x81; lead <= 0xFE; ++lead) {
    trails.forEach((trail, i) => { row[2 * i] = lead; row[2 * i + 1] = trail; });
    const text = decoder.decode(row);
    if (text.length === trails.length && text.indexOf(String.fromCharCode(0xFFFD)) < 0) {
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

// The TextDecoder label of each legacy charset: its name as --charset takes
// it, which the Encoding Standard knows as a label of the same encoding, but
// for GBK, read as its superset.
const char* LabelOf(reading::Charset charset) {
  return charset == reading::Charset::Gbk ? "gb18030" : reading::OptionOf(charset).data();
}

}  // namespace

Converted BrowserCharsets::ToUtf8(reading::Charset from, std::string_view in, std::string& out) {
  // One byte gives at most three UTF-8 bytes (0x80, the euro sign in GB18030).
  out.resize(in.size() * 3);
  const int written = DecodeBytes(LabelOf(from), in.data(), in.size(), out.data(), out.size());
  if (written < 0) {
    out.clear();
    return written == -2 ? Converted::Unavailable : Converted::Invalid;
  }
  out.resize(static_cast<size_t>(written));
  return Converted::Done;
}

Converted BrowserCharsets::FromUtf8(reading::Charset to, std::string_view in, std::string& out) {
  out.clear();
  if (!reading::IsValidUtf8(in)) return Converted::Invalid;
  bool ascii_only = true;
  for (const char c : in)
    ascii_only = ascii_only && static_cast<unsigned char>(c) < 0x80;
  if (ascii_only) {
    out.assign(in);
    return Converted::Done;
  }
  size_t index = 0;
  while (index + 1 < std::size(reading::kLegacyCharsets) &&
         reading::kLegacyCharsets[index].charset != to)
    ++index;
  Encoder& encoder = encoders_[index];
  if (encoder.state == Table::NotBuilt) {
    encoder.bytes_of.assign(0x10000, 0);
    encoder.state =
        FillTable(LabelOf(to), encoder.bytes_of.data()) != 0 ? Table::Built : Table::Unavailable;
  }
  if (encoder.state == Table::Unavailable) return Converted::Unavailable;
  for (size_t at = 0; at < in.size();) {
    const uint32_t code = NextCodePoint(in, at);
    if (code < 0x80) {
      out += static_cast<char>(code);
      continue;
    }
    const uint16_t bytes = code < 0x10000 ? encoder.bytes_of[code] : 0;
    if (bytes == 0) return Converted::Invalid;
    if (bytes >= 0x100) out += static_cast<char>(bytes >> 8);
    out += static_cast<char>(bytes & 0xFF);
  }
  return Converted::Done;
}

}  // namespace tarvik::web
