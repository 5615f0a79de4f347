#pragma once
// What downloaders are handed: the exact request of an address, and a file
// name to save it under.

#include <string>
#include <string_view>

#include "reading/charsets.h"

namespace tarvik::reading {

// Appends `address` as a downloader must request it: its own bytes, with
// every byte outside printable ASCII, the blank included, percent-encoded
// ("%E6"), and a "%" that starts no escape written "%25". Existing "%XX"
// escapes stay as they are, so the server receives exactly the bytes the
// link carried.
void AppendRequest(std::string& out, std::string_view address);

// The name to save `address` under: its last path segment (before any "?" or
// "#"), percent-decoded, as readable UTF-8 (`charset` as for the address:
// Auto detects), with "/", "\", control characters and the characters that
// Windows forbids in names replaced by "_". Empty when the address names no
// file ("http://a.b/", ".", "..").
std::string FileNameOf(std::string_view address, Charset charset, Charsets& charsets);

// Appends one entry of aria2's input file: the request line, then, when there
// is a name, "  out=NAME".
void AppendAria2Entry(std::string& out, std::string_view address, std::string_view name);

}  // namespace tarvik::reading
