#pragma once
// reading::Charsets over the browser's own decoder (Node's too, when it has
// full ICU): GB18030 bytes are decoded by TextDecoder('gb18030'), the
// decoder that browsers also use for the label 'gbk' (Node's ICU reads 'gbk'
// as GBK alone, without the four-byte sequences); UTF-8 text is encoded as
// GBK by the inverse of that decoder over every one- and two-byte sequence,
// built the first time it is needed. No conversion table is written here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reading/charsets.h"

namespace tarvik::web {

class BrowserCharsets final : public reading::Charsets {
 public:
  reading::Converted Gb18030ToUtf8(std::string_view in, std::string& out) override;
  reading::Converted Utf8ToGbk(std::string_view in, std::string& out) override;

 private:
  enum class Table { NotBuilt, Built, Unavailable };
  Table table_state_ = Table::NotBuilt;
  // GBK bytes of each BMP code point: 0 none, below 0x100 one byte, else
  // lead byte << 8 | trail byte.
  std::vector<uint16_t> gbk_of_;
};

}  // namespace tarvik::web
