/*
 * Converts text in two steps through UTF-16, which the Win32 functions have on one side of every
 * conversion. The state is just two code page numbers, so nothing needs closing.
 */
#include <windows.h>

#include "cli/charset.h"

namespace tarvik::cli {

struct CharsetConverter::State {
  UINT from;
  UINT to;
};

namespace {
UINT CodePage(Encoding encoding) {
  switch (encoding) {
    case Encoding::Gbk:
      return 936;
    case Encoding::Gb18030:
      // GB18030 where the system has it (Wine lacks it); else GBK, its
      // two-byte part.
      return IsValidCodePage(54936) ? 54936 : 936;
    case Encoding::Utf8:
      break;
  }
  return CP_UTF8;
}
}  // namespace

CharsetConverter::CharsetConverter(Encoding from, Encoding to)
    : state_(new State{CodePage(from), CodePage(to)}) {}

CharsetConverter::~CharsetConverter() = default;

bool CharsetConverter::Convert(std::string_view in, std::string& out) {
  out.clear();
  // Both Win32 functions reject a length of zero, so empty text has to succeed here.
  if (in.empty()) return true;
  const int size = static_cast<int>(in.size());
  std::wstring wide(in.size(), L'\0');
  const int units =
      MultiByteToWideChar(state_->from, MB_ERR_INVALID_CHARS, in.data(), size, wide.data(), size);
  if (units <= 0) return false;
  // UTF-8 takes at most three bytes for a UTF-16 unit, GB18030 at most four.
  out.resize(static_cast<size_t>(units) * 4);
  BOOL lossy = FALSE;
  // With UTF-8 as target, the call fails if given a used-default pointer, so a flag rejects bad
  // units; other targets report losses through `lossy`.
  const bool to_utf8 = state_->to == CP_UTF8;
  const int bytes = WideCharToMultiByte(
      state_->to, to_utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, wide.data(), units,
      out.data(), static_cast<int>(out.size()), nullptr, to_utf8 ? nullptr : &lossy);
  if (bytes <= 0 || lossy) return false;
  out.resize(static_cast<size_t>(bytes));
  return true;
}

}  // namespace tarvik::cli
