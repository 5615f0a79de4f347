#pragma once
// Windows only: UTF-8 and UTF-16 each way, and the system's reason for an
// error code, for the parts of tarvik-cli that speak to Win32.

#include <windows.h>

#include <string>
#include <string_view>

namespace tarvik::cli {

// Sets `out` to the `units` of `text` as UTF-8; false where WideCharToMultiByte
// refuses them (with WC_ERR_INVALID_CHARS in `flags`: a lone surrogate).
bool ToUtf8(const wchar_t* text, size_t units, DWORD flags, std::string& out);

// Sets `out` to `text` as UTF-16. Invalid UTF-8 becomes U+FFFD, unless `flags`
// asks for an error (MB_ERR_INVALID_CHARS).
bool ToWide(std::string_view text, DWORD flags, std::wstring& out);

// FormatMessageW's text for `code`, without its full stop ("error N" where
// the system has none).
std::string ReasonOf(DWORD code);

}  // namespace tarvik::cli
