// ParseLink on arbitrary field text, in every scheme: it never fails, and
// what it gives back builds a link that parses to the same address again.

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/link_schemes.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tarvik::ConverterField;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const ConverterField field : tarvik::kAllFields) {
    const std::string plain = tarvik::ParseLink(field, text);
    if (field == ConverterField::Plain) {
      FUZZ_CHECK(plain == text);
      continue;
    }
    FUZZ_CHECK(plain.find('\0') == std::string::npos);
    FUZZ_CHECK(plain.size() <= size + 7);
    FUZZ_CHECK(tarvik::ParseLink(field, tarvik::BuildLink(field, plain)) == plain);
  }
  return 0;
}
