#pragma once
// Writes links to an Output, a long address's link in pieces of bounded
// size: the Base64 text of front marker + address + back marker is encoded
// as the bytes come, so that neither its payload nor its link is ever held
// whole. The
// bytes written are those of BuildLink.

#include <string>
#include <string_view>

#include "cli/output.h"
#include "conversion/converter_field.h"
#include "conversion/link_schemes.h"

namespace tarvik::cli {

class LinkWriter {
 public:
  // Appends the link of `field` (not Plain) for the address `plain` to `out`.
  void Write(ConverterField field, std::string_view plain, Output& out);

 private:
  void Encode(Output& out);

  LinkBuilder whole_;
  // Payload bytes not yet encoded; encoded whenever it holds a whole piece.
  std::string pending_;
  std::string text_;
};

}  // namespace tarvik::cli
