#include <windows.h>

#include <algorithm>

#include "platform/system_charsets.h"

namespace tarvik::platform {

using reading::Converted;

namespace {

constexpr UINT kGb18030 = 54936;
constexpr UINT kGbk = 936;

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

}  // namespace

struct SystemCharsets::State {
  // Code page 54936 is missing from some systems (Wine 8): 936 reads all of
  // GB18030 but its four-byte sequences.
  UINT gb18030 = IsValidCodePage(kGb18030) ? kGb18030 : kGbk;
  std::wstring wide;
};

SystemCharsets::SystemCharsets() : state_(new State) {}

SystemCharsets::~SystemCharsets() = default;

Converted SystemCharsets::Gb18030ToUtf8(std::string_view in, std::string& out) {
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
  if (ok) return Converted::Done;
  return four_byte_seen && state_->gb18030 != kGb18030 ? Converted::Unavailable
                                                       : Converted::Invalid;
}

Converted SystemCharsets::Utf8ToGbk(std::string_view in, std::string& out) {
  out.clear();
  for (size_t start = 0; start < in.size();) {
    size_t end = std::min(in.size(), start + kPiece);
    // Cut before a character's first byte, not inside it.
    while (end < in.size() && end > start && (static_cast<unsigned char>(in[end]) & 0xC0) == 0x80)
      --end;
    if (end == start) end = in.size();
    if (!AppendConverted(CP_UTF8, kGbk, in.substr(start, end - start), state_->wide, out))
      return Converted::Invalid;
    start = end;
  }
  return Converted::Done;
}

}  // namespace tarvik::platform
