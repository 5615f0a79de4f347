#pragma once
// Conversions between the charsets that link payloads come in (GBK, UTF-8),
// done by the platform's converter: iconv, or the Win32 code-page functions.

#include <memory>
#include <string>
#include <string_view>

namespace tarvik::cli {

enum class Encoding { Utf8, Gbk };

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

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

}  // namespace tarvik::cli
