#include <windows.h>

#include <algorithm>

#include "platform/system_charsets.h"

namespace tarvik::platform {

using reading::Converted;

namespace {

constexpr UINT kGb18030 = 54936;
constexpr UINT kGbk = 936;
// EUC-JP: 20932 where the system has it, else 51932.
constexpr UINT kEucJp = 20932;
constexpr UINT kEucJpOther = 51932;

// The code page of each legacy charset but GBK, which has two.
UINT CodePageOf(reading::Charset charset) {
  switch (charset) {
    case reading::Charset::Big5:
      return 950;
    case reading::Charset::ShiftJis:
      return 932;
    case reading::Charset::EucJp:
      return IsValidCodePage(kEucJp) ? kEucJp : kEucJpOther;
    case reading::Charset::EucKr:
      return 949;
    case reading::Charset::Gbk:
    case reading::Charset::Auto:
    case reading::Charset::Raw:
    case reading::Charset::Utf8:
      break;
  }
  return kGbk;
}

constexpr char kEuroSign[] = "\xE2\x82\xAC";

// Texts are converted in pieces of about this many bytes, cut between
// characters, so that the UTF-16 form of a long text is never held whole.
constexpr size_t kPiece = 1 << 16;

// Appends `in`, text in code page `from`, as text in code page `to`. False
// when `in` is not valid in `from` or has no form in `to`.
bool AppendConverted(UINT from, UINT to, std::string_view in, std::wstring& wide,
                     std::string& out) {
  if (in.empty()) return true;
  wide.resize(in.size());
  const int units =
      MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()),
                          wide.data(), static_cast<int>(wide.size()));
  if (units <= 0) return false;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(units) * 3);
  BOOL lossy = FALSE;
  const bool to_utf8 = to == CP_UTF8;
  const int bytes = WideCharToMultiByte(
      to, to_utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, wide.data(), units,
      out.data() + at, static_cast<int>(out.size() - at), nullptr, to_utf8 ? nullptr : &lossy);
  if (bytes <= 0 || lossy) return false;
  out.resize(at + static_cast<size_t>(bytes));
  return true;
}

// Whether UTF-8 `text` holds a character of the Private Use Area of the
// Basic Multilingual Plane (U+E000-U+F8FF: EE 80 80 to EF A3 BF).
bool HoldsPrivateUse(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (lead == 0xEE || (lead == 0xEF && next >= 0x80 && next <= 0xA3)) return true;
  }
  return false;
}

// Converts `in` piece by piece, each piece ending after a byte below 0x40,
// which no double-byte charset here uses as a trail byte. False as soon as a
// piece fails.
bool ConvertInPieces(UINT from, UINT to, std::string_view in, std::wstring& wide,
                     std::string& out) {
  out.clear();
  for (size_t start = 0; start < in.size();) {
    size_t end = std::min(in.size(), start + kPiece);
    while (end < in.size() && end > start && static_cast<unsigned char>(in[end - 1]) >= 0x40)
      --end;
    if (end == start) end = in.size();
    if (!AppendConverted(from, to, in.substr(start, end - start), wide, out)) return false;
    start = end;
  }
  return true;
}

}  // namespace

struct SystemCharsets::State {
  // Code page 54936 is missing from some systems (Wine 8): 936 reads all of
  // GB18030 but its four-byte sequences.
  UINT gb18030 = IsValidCodePage(kGb18030) ? kGb18030 : kGbk;
  std::wstring wide;
};

SystemCharsets::SystemCharsets() : state_(new State) {}

SystemCharsets::~SystemCharsets() = default;

Converted SystemCharsets::ToUtf8(reading::Charset from, std::string_view in, std::string& out) {
  if (from != reading::Charset::Gbk) {
    const UINT code_page = CodePageOf(from);
    if (!IsValidCodePage(code_page)) return Converted::Unavailable;
    return ConvertInPieces(code_page, CP_UTF8, in, state_->wide, out) ? Converted::Done
                                                                      : Converted::Invalid;
  }
  out.clear();
  const auto byte = [in](size_t i) { return static_cast<unsigned char>(in[i]); };
  bool four_byte_seen = false;
  const auto piece = [&](size_t start, size_t end) {
    return AppendConverted(state_->gb18030, CP_UTF8, in.substr(start, end - start), state_->wide,
                           out);
  };
  size_t start = 0;
  size_t i = 0;
  bool ok = true;
  // Character by character: one byte, a lead byte and a trail byte, or four
  // bytes whose second is a digit.
  while (ok && i < in.size()) {
    if (byte(i) == 0x80) {
      ok = piece(start, i);
      out += kEuroSign;
      start = ++i;
      continue;
    }
    const auto lead = [&](size_t at) {
      return at < in.size() && byte(at) >= 0x81 && byte(at) <= 0xFE;
    };
    const auto digit = [&](size_t at) {
      return at < in.size() && byte(at) >= 0x30 && byte(at) <= 0x39;
    };
    if (lead(i) && i + 1 < in.size()) {
      const bool four = digit(i + 1);
      four_byte_seen = four_byte_seen || (four && lead(i + 2) && digit(i + 3));
      i += four ? 4 : 2;
    } else {
      ++i;
    }
    if (i - start >= kPiece && i <= in.size()) {
      ok = piece(start, i);
      start = i;
    }
  }
  if (ok && start < in.size()) ok = piece(start, in.size());
  // Code page 936 reads as Private Use some two-byte codes that GB18030
  // gives characters (0xFE9F, U+4DAE; 0xA2E3, the euro sign): through it, a
  // text that reads so may hold characters it cannot read.
  if (ok && state_->gb18030 != kGb18030 && HoldsPrivateUse(out)) return Converted::Unavailable;
  if (ok) return Converted::Done;
  return four_byte_seen && state_->gb18030 != kGb18030 ? Converted::Unavailable
                                                       : Converted::Invalid;
}

Converted SystemCharsets::FromUtf8(reading::Charset to, std::string_view in, std::string& out) {
  const UINT code_page = CodePageOf(to);
  if (!IsValidCodePage(code_page)) return Converted::Unavailable;
  out.clear();
  for (size_t start = 0; start < in.size();) {
    size_t end = std::min(in.size(), start + kPiece);
    // Cut before a character's first byte, not inside it.
    while (end < in.size() && end > start && (static_cast<unsigned char>(in[end]) & 0xC0) == 0x80)
      --end;
    if (end == start) end = in.size();
    if (!AppendConverted(CP_UTF8, code_page, in.substr(start, end - start), state_->wide, out))
      return Converted::Invalid;
    start = end;
  }
  return Converted::Done;
}

}  // namespace tarvik::platform
