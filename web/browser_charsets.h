#pragma once
// reading::Charsets over the browser's own decoders (Node's too, when it has
// full ICU): bytes are decoded by TextDecoder with each charset's label
// ('gb18030', which browsers also use for the label 'gbk', while Node's ICU
// reads 'gbk' as GBK alone, without the four-byte sequences; 'big5',
// 'shift_jis', 'euc-jp', 'euc-kr'); UTF-8 text is encoded by the inverse of
// that decoder over every one- and two-byte sequence, built the first time
// a charset needs it. No conversion table is written here.

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "reading/charsets.h"

namespace tarvik::web {

class BrowserCharsets final : public reading::Charsets {
 public:
  reading::Converted ToUtf8(reading::Charset from, std::string_view in, std::string& out) override;
  reading::Converted FromUtf8(reading::Charset to, std::string_view in, std::string& out) override;

 private:
  enum class Table { NotBuilt, Built, Unavailable };
  struct Encoder {
    Table state = Table::NotBuilt;
    // The bytes of each BMP code point: 0 none, below 0x100 one byte, else
    // lead byte << 8 | trail byte.
    std::vector<uint16_t> bytes_of;
  };
  // One per legacy charset, in the order of reading::kLegacyCharsets.
  Encoder encoders_[std::size(reading::kLegacyCharsets)];
};

}  // namespace tarvik::web
