#pragma once
// What downloaders are handed: the exact request of an address, and a file
// name to save it under.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "reading/charsets.h"
#include "reading/forms.h"
#include "reading/warnings.h"

namespace tarvik::reading {

// The longest file name, in bytes of UTF-8, that is handed to downloaders.
// The common file systems hold 255 (ext4, NTFS and APFS count 255 bytes or
// 255 UTF-16 units), but a downloader keeps its progress in a file named
// after the download's: aria2 in "NAME.aria2", which a longer name leaves
// unwritable, so that the download cannot be resumed and, started again,
// is cancelled because its file exists without that one.
inline constexpr size_t kLongestFileName = 255 - std::string_view(".aria2").size();

// Appends `byte` as its URL escape ("%1B") to `out`, a std::string or any
// sink with append(std::string_view).
template <typename Sink>
void AppendPercentEscape(Sink& out, char byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const auto value = static_cast<unsigned char>(byte);
  const char escape[3] = {'%', kHex[value >> 4], kHex[value & 0x0F]};
  out.append(std::string_view(escape, 3));
}

// What browsers leave out of an address they are given, as a URL parser
// does: a C0 control or blank at either end, and a tab or line break
// anywhere.
inline bool IsUrlEndJunk(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}
inline bool IsUrlTabOrBreak(char c) {
  return c == '\t' || c == '\n' || c == '\r';
}

// `address` without the C0 controls and blanks at its ends.
std::string_view TrimUrlEnds(std::string_view address);

// Whether `address` holds what browsers leave out of it.
bool HoldsUrlWhitespace(std::string_view address);

// Takes out of `address` what browsers leave out of it (see IsUrlEndJunk).
void TakeOutUrlWhitespace(std::string& address);

namespace request_detail {

// The bytes that a request carries as they are: printable ASCII but for the
// blank and "%".
inline constexpr auto kKept = [] {
  std::array<bool, 256> kept{};
  for (size_t c = 0x21; c < 0x7F; ++c)
    kept[c] = c != '%';
  return kept;
}();

// Whether every byte of `bytes` is one that kKept keeps: most addresses are,
// and a scan that takes many bytes at a time finds it.
bool IsKeptWhole(std::string_view bytes);

}  // namespace request_detail

// Appends `address` to `out` as a downloader must request it: its own bytes,
// with every byte outside printable ASCII, the blank included,
// percent-encoded ("%E6"), and a "%" that starts no escape written "%25".
// Existing "%XX" escapes stay as they are, so the server receives exactly the
// bytes the link carried, but for what a browser leaves out of the address
// (see IsUrlEndJunk), which no request holds. `out` is a std::string or any
// sink with append(std::string_view); the kept bytes go to it in runs, a long
// address in place, never copied whole.
template <typename Sink>
void AppendRequest(Sink& out, std::string_view address) {
  using request_detail::kKept;
  if (request_detail::IsKeptWhole(address)) {
    out.append(address);
    return;
  }
  address = TrimUrlEnds(address);
  const size_t size = address.size();
  size_t run = 0;
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(address[i]);
    if (kKept[byte]) continue;
    if (IsUrlTabOrBreak(address[i])) {
      out.append(address.substr(run, i - run));
      run = i + 1;
      continue;
    }
    if (byte == '%' && i + 2 < size && HexValue(address[i + 1]) >= 0 &&
        HexValue(address[i + 2]) >= 0) {
      continue;
    }
    out.append(address.substr(run, i - run));
    AppendPercentEscape(out, address[i]);
    run = i + 1;
  }
  out.append(address.substr(run));
}

// A file name, and the storage to build the next one in.
struct FileName {
  // Empty when there is none to give.
  std::string text;
  // Whether it was cut in the middle to kLongestFileName bytes.
  bool shortened = false;
  // Whether its bytes, decoded, go beyond printable ASCII.
  bool beyond_ascii = false;
  std::string room;
};

// Sets `name` to the name to save `address` under, as any downloader on Linux,
// macOS or Windows can save it: the last path segment (before any "?" or "#")
// of the address as browsers take it (see IsUrlEndJunk), percent-decoded, as
// readable UTF-8 (`charset`: the one the reading decided for the whole
// address, Reading::charset, so that the name reads as the address does; Auto
// takes ChooseCharset's choice for the whole address with the name's escapes
// decoded; bytes that the charset does not take keep their escapes), with
// - "/", "\", the other characters that Windows forbids, controls (C0, DEL,
//   C1), direction controls and invisible format characters each replaced by
//   "_";
// - trailing dots and blanks taken off, and "_" put before a name that
//   Windows reserves for a device ("CON", "nul.txt", "COM1.log");
// - a name longer than kLongestFileName bytes cut in the middle of its stem,
//   at a character boundary, to that length, "…" standing for what was cut,
//   the extension kept.
// Empty when the address names no file ("http://a.b/", "..", "..."), and when
// a query picks what a script or an extensionless path serves
// ("down.php?id=123", "get?file=7"): the server's Content-Disposition names
// that file better than the script's name does.
void NameFile(std::string_view address, Charset charset, Charsets& charsets, FileName& name);

// Sets `whole` to `address` with the escapes of the name that NameFile gives
// it decoded in place, and returns true, where they decode to bytes above
// 0x7F; else returns false and leaves `whole` as it was. A name written in
// escapes ("%D6%D0.zip") is in a charset all the same: that of the address
// read with them decoded.
bool WithNameDecoded(std::string_view address, std::string& whole);
// Whether WithNameDecoded finds such a name in `address`.
bool IsNamedInEscapes(std::string_view address);

// NameFile's name, for callers that make one at a time.
std::string FileNameOf(std::string_view address, Charset charset, Charsets& charsets);

// Appends one entry of aria2's input file: the request line, then, when there
// is a name, "  out=NAME".
void AppendAria2Entry(std::string& out, std::string_view address, std::string_view name);

// Whether the request is still the one the link carried after a warning of
// `code`: the repairs restore the Base64 text, a missing padding loses no
// data, and the charset only decides how the name reads; a control,
// direction or invisible character goes out escaped, as the link carried it.
// A text that could not be decoded whole, missing markers or no address
// leave no request to hand on.
bool LeavesRequestWhole(WarningCode code);

// Whether downloaders are handed `address`: an http, https or ftp address.
// Every other scheme ("javascript:", "data:", "file:") is refused.
bool IsHandedOn(std::string_view address);

}  // namespace tarvik::reading
