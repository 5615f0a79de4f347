#pragma once
// The links and addresses that most inputs are, read the short way.
//
// An everyday link is
// its scheme's prefix as the scheme writes it, then Base64 text that decodes
// whole up to its padding, to a payload that holds its markers around a
// printable ASCII address that neither starts nor ends with a blank and is no
// link itself. Nothing in it needs a
// wrapper taken off, a repair, a warning or a charset decided, so one decode
// and one scan of its payload read it, to what the full reading gives.
//
// An everyday address starts with a URI scheme and ":", is no link and
// looks like none, and neither starts nor ends with what a wrapper could be
// (it starts with a letter and ends in printable ASCII other than the blank,
// and not in punctuation that a sentence puts after it, nor after a character
// beyond ASCII), and holds no control, direction control, invisible character
// or what may be an HTML character reference (a ";" after an "&"): the full
// reading takes it as it stands, with nothing to warn of.

#include <string>
#include <string_view>

#include "conversion/converter_field.h"

namespace tarvik::reading {

// For an everyday link: returns its form, and sets `address` to its address,
// which lies in `room`. For any other input: returns Plain. `room` is grown
// as a link needs and never shrunk, so that reused from one link to the
// next it allocates nothing once grown. Under `strict`, padding must also
// leave no stray bits, as an encoder writes it.
ConverterField ReadEverydayLink(std::string_view input, bool strict, std::string& room,
                                std::string_view& address);

// Whether `input` is an everyday address.
bool IsEverydayAddress(std::string_view input);

}  // namespace tarvik::reading
