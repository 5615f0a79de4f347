// Build, then parse: every address comes back from every scheme, RayFile with
// "http://" in place of its first seven bytes.

#include <algorithm>
#include <cstdint>
#include <string>

#include "conversion/link_schemes.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tarvik::ConverterField;
  // A field text ends at its first zero byte.
  std::string plain(reinterpret_cast<const char*>(data), size);
  plain.resize(std::min(plain.size(), plain.find('\0')));
  for (const ConverterField field : tarvik::kAllFields) {
    const std::string link = tarvik::BuildLink(field, plain);
    const std::string expected = field == ConverterField::RayFile
                                     ? "http://" + plain.substr(std::min<size_t>(7, plain.size()))
                                     : plain;
    FUZZ_CHECK(tarvik::ParseLink(field, link) == expected);
  }
  return 0;
}
