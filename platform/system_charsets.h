#pragma once
// reading::Charsets over the platform's own converters: iconv on POSIX, the
// Win32 code-page functions on Windows (code page 54936 for GB18030, 936 for
// GBK). A converter is opened on first use: opening one costs more than a
// whole short run.
//
// GB18030 is read as the superset of GBK that it is meant to be: a lone 0x80,
// which GBK (glibc, code page 936) reads as the euro sign and GB18030 leaves
// undefined, is read as the euro sign too.
//
// A platform without a converter gives Unavailable, never Invalid. Windows
// without code page 54936 (Wine 8) reads GB18030 through 936, which lacks its
// four-byte sequences (a text that holds one and fails is Unavailable) and
// reads a few dozen two-byte codes as private-use characters.

#include <memory>
#include <string>
#include <string_view>

#include "reading/charsets.h"

namespace tarvik::platform {

class SystemCharsets final : public reading::Charsets {
 public:
  SystemCharsets();
#if !defined(_WIN32)
  // The converters that iconv knows by these names, for systems that spell
  // them otherwise.
  SystemCharsets(std::string gb18030_name, std::string gbk_name);
#endif
  ~SystemCharsets() override;
  SystemCharsets(const SystemCharsets&) = delete;
  SystemCharsets& operator=(const SystemCharsets&) = delete;

  reading::Converted Gb18030ToUtf8(std::string_view in, std::string& out) override;
  reading::Converted Utf8ToGbk(std::string_view in, std::string& out) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvik::platform
