#pragma once
// reading::Charsets over the platform's own converters: iconv on POSIX
// (GB18030 and GBK, CP950 for Big5, CP932 for Shift_JIS, EUC-JP, CP949 for
// EUC-KR), the Win32 code-page functions on Windows (54936 for GB18030, 936
// for GBK, 950, 932, 20932, 949): the Windows code pages are what browsers'
// decoders follow too. A converter is opened on first use: opening one
// costs more than a whole short run.
//
// GB18030 is read as the superset of GBK that it is meant to be: a lone 0x80,
// which GBK (glibc, code page 936) reads as the euro sign and GB18030 leaves
// undefined, is read as the euro sign too.
//
// A platform without a converter gives Unavailable, never Invalid. Windows
// without code page 54936 (Wine 8) reads GB18030 through 936, which lacks its
// four-byte sequences (a text that holds one and fails is Unavailable) and
// reads a few dozen two-byte codes as Private Use characters (0xFE9F for
// U+4DAE, 0xA2E3 for the euro sign): a text that reads so is Unavailable
// too, never another character.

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

  reading::Converted ToUtf8(reading::Charset from, std::string_view in, std::string& out) override;
  reading::Converted FromUtf8(reading::Charset to, std::string_view in, std::string& out) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvik::platform
