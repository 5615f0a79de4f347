#pragma once
// Conversions between the charsets that link payloads come in (GBK, UTF-8),
// done by the platform's converter: iconv, or the Win32 code-page functions.

#include <memory>
#include <string>
#include <string_view>

#include "reading/charsets.h"

namespace tarvik::cli {

enum class Encoding { Utf8, Gbk, Gb18030 };

// Converts from one encoding to another; one object per direction, reused
// for every text.
class CharsetConverter {
 public:
  CharsetConverter(Encoding from, Encoding to);
  ~CharsetConverter();
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  // Sets `out` to `in` converted. Returns false, with `out` unspecified,
  // when `in` is not valid text in the source encoding or has no form in
  // the target encoding.
  bool Convert(std::string_view in, std::string& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The reading layer's charsets over the platform's converter. Each direction
// is opened on first use: opening costs more than a whole short run.
class SystemCharsets : public reading::Charsets {
 public:
  reading::Converted Gb18030ToUtf8(std::string_view in, std::string& out) override;
  reading::Converted Utf8ToGbk(std::string_view in, std::string& out) override;

 private:
  std::unique_ptr<CharsetConverter> gb18030_to_utf8_;
  std::unique_ptr<CharsetConverter> utf8_to_gbk_;
};

}  // namespace tarvik::cli
