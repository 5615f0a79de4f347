#include "cli/link_output.h"

#include <algorithm>
#include <cstdint>

#include "conversion/base64.h"
#include "conversion/link_schemes.h"

namespace tarvik::cli {
namespace {

// Payload bytes encoded at a time: a whole number of three-byte groups, so
// that the pieces' texts join into the text of the whole.
constexpr size_t kPieceBytes = 3 << 14;

}  // namespace

void LinkWriter::Write(ConverterField field, std::string_view plain, Output& out) {
  // An everyday address's link is built whole, at once, in place at the end
  // of the output where it has room.
  if (plain.size() <= kPieceBytes) {
    const size_t size = LinkBuilder::LinkSize(field, plain.size());
    if (char* const room = out.Room(size + 1)) {
      whole_.BuildInto(room, field, plain);
      out.Commit(size);
    } else {
      out.Append(whole_.Build(field, plain));
    }
    return;
  }
  const LinkScheme& scheme = SchemeOf(field);
  plain.remove_prefix(std::min(plain.size(), scheme.dropped_bytes));
  out.Append(scheme.prefix);
  pending_.clear();
  for (std::string_view bytes : {scheme.front_marker, plain, scheme.back_marker}) {
    while (!bytes.empty()) {
      const size_t taken = std::min(bytes.size(), kPieceBytes - pending_.size());
      pending_.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      if (pending_.size() == kPieceBytes) Encode(out);
    }
  }
  Encode(out);
}

void LinkWriter::Encode(Output& out) {
  text_.resize(kPieceBytes / 3 * 4 + 1);
  const size_t written = Base64EncodeAny(
      text_.data(), reinterpret_cast<const unsigned char*>(pending_.data()), pending_.size());
  out.Append(std::string_view(text_.data(), written));
  pending_.clear();
}

}  // namespace tarvik::cli
