/*
 * Converts GB 18030 to UTF-8 and UTF-8 to GBK, each direction through a converter made on first
 * use and kept for later calls.
 */
#include "cli/charset.h"

namespace tarvik::cli {
namespace {

reading::Converted ConvertWith(std::unique_ptr<CharsetConverter>& converter, Encoding from,
                               Encoding to, std::string_view in, std::string& out) {
  // The encodings count only while the pointer is null, so each pointer must stay with one pair.
  if (!converter) converter = std::make_unique<CharsetConverter>(from, to);
  return converter->Convert(in, out) ? reading::Converted::Done : reading::Converted::Invalid;
}

}  // namespace

reading::Converted SystemCharsets::Gb18030ToUtf8(std::string_view in, std::string& out) {
  return ConvertWith(gb18030_to_utf8_, Encoding::Gb18030, Encoding::Utf8, in, out);
}

reading::Converted SystemCharsets::Utf8ToGbk(std::string_view in, std::string& out) {
  return ConvertWith(utf8_to_gbk_, Encoding::Utf8, Encoding::Gbk, in, out);
}

}  // namespace tarvik::cli
