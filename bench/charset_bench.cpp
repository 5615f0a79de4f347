// The names of tests/name_corpus.h, each written in every charset that holds
// it, read by our rule (reading::ChooseCharset) and by the two detectors made
// for this, Debian's uchardet and ICU's ucsdet_*, on the same bytes: per group
// and charset, how many each reads right, reads wrong but says it is unsure,
// and reads wrong in silence. Each detector's answer is turned into text by
// iconv under the name it gives. With --corpus FILE, also writes the corpus
// as lines of group, charset, link and the address it must read as (tab
// separated, the address in hex), for bench/charset_cli.py.
//
// What counts as unsure: ours, a warning; uchardet (which gives no
// confidence), no answer; ICU, no answer or a confidence below 50 (of 100).

#include <iconv.h>
#include <unicode/ucsdet.h>
#include <uchardet/uchardet.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/link_schemes.h"
#include "platform/system_charsets.h"
#include "reading/charsets.h"
#include "tests/name_corpus.h"

namespace {

using tarvik::reading::Charset;

enum class Verdict { Right, RightWarned, WrongWarned, WrongSilent };

struct Tally {
  int counts[4] = {};
  void Add(Verdict verdict) { ++counts[static_cast<int>(verdict)]; }
};

// `bytes` in the charset iconv knows as `name`, as UTF-8; false when it has
// no such converter or the bytes are not text in it.
bool IconvToUtf8(const std::string& name, const std::string& bytes, std::string& out) {
  const iconv_t descriptor = iconv_open("UTF-8", name.c_str());
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(bytes.size() * 4 + 16, '\0');
  char* source = const_cast<char*>(bytes.data());
  size_t source_left = bytes.size();
  char* target = out.data();
  size_t target_left = out.size();
  const bool done =
      iconv(descriptor, &source, &source_left, &target, &target_left) != static_cast<size_t>(-1);
  iconv_close(descriptor);
  out.resize(out.size() - target_left);
  return done;
}

Verdict Judge(bool read, bool right, bool unsure) {
  if (read && right) return unsure ? Verdict::RightWarned : Verdict::Right;
  return unsure ? Verdict::WrongWarned : Verdict::WrongSilent;
}

Verdict Ours(const std::string& address, const std::string& expected,
             tarvik::platform::SystemCharsets& charsets) {
  std::string text;
  const tarvik::reading::CharsetChoice choice =
      tarvik::reading::ChooseCharset(address, charsets, text);
  const std::string& read = choice.charset == Charset::Utf8 ? address : text;
  return Judge(choice.charset != Charset::Raw, read == expected, choice.unsure());
}

Verdict Uchardet(const std::string& address, const std::string& expected) {
  uchardet_t detector = uchardet_new();
  uchardet_handle_data(detector, address.data(), address.size());
  uchardet_data_end(detector);
  const std::string name = uchardet_get_charset(detector);
  uchardet_delete(detector);
  std::string read;
  const bool converted = !name.empty() && IconvToUtf8(name, address, read);
  return Judge(converted, read == expected, name.empty());
}

Verdict Icu(const std::string& address, const std::string& expected) {
  UErrorCode status = U_ZERO_ERROR;
  UCharsetDetector* detector = ucsdet_open(&status);
  ucsdet_setText(detector, address.data(), static_cast<int32_t>(address.size()), &status);
  const UCharsetMatch* match = ucsdet_detect(detector, &status);
  std::string name;
  int confidence = 0;
  if (U_SUCCESS(status) && match) {
    name = ucsdet_getName(match, &status);
    confidence = ucsdet_getConfidence(match, &status);
  }
  ucsdet_close(detector);
  std::string read;
  const bool converted = !name.empty() && IconvToUtf8(name, address, read);
  return Judge(converted, read == expected, name.empty() || confidence < 50);
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0x0F];
  }
  return hex;
}

void PrintRow(std::string_view group, std::string_view charset, const Tally (&tallies)[3]) {
  std::printf("| %.*s | %.*s |", static_cast<int>(group.size()), group.data(),
              static_cast<int>(charset.size()), charset.data());
  for (const Tally& tally : tallies)
    std::printf(" %d / %d / %d / %d |", tally.counts[0], tally.counts[1], tally.counts[2],
                tally.counts[3]);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::FILE* corpus = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "--corpus") == 0) {
    corpus = std::fopen(argv[2], "w");
    if (!corpus) {
      std::perror(argv[2]);
      return 1;
    }
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: charset_bench [--corpus FILE]\n");
    return 2;
  }
  tarvik::platform::SystemCharsets charsets;
  std::printf(
      "Each cell: right / right, but unsure / wrong, but unsure / wrong in silence.\n\n"
      "| group | written in | Tarvik | uchardet | ICU |\n|---|---|---|---|---|\n");
  Tally totals[3];
  Tally native_totals[3];
  for (const tarvik::corpus::Group& group : tarvik::corpus::Groups()) {
    for (const Charset written : tarvik::corpus::kWritten) {
      Tally tallies[3];
      std::string file;
      for (const std::string_view name : group.names) {
        for (const std::string_view pattern : tarvik::corpus::kTemplates) {
          const std::string utf8 = tarvik::corpus::Fill(pattern, name);
          if (written == Charset::Utf8) {
            file = utf8;
          } else if (charsets.FromUtf8(written, utf8, file) != tarvik::reading::Converted::Done) {
            continue;
          }
          const std::string address = tarvik::corpus::AddressOf(file);
          const std::string expected = tarvik::corpus::AddressOf(utf8);
          const Verdict verdicts[3] = {Ours(address, expected, charsets),
                                       Uchardet(address, expected), Icu(address, expected)};
          bool foreign = false;
          for (const Charset other : group.foreign)
            foreign = foreign || other == written;
          for (int i = 0; i < 3; ++i) {
            tallies[i].Add(verdicts[i]);
            totals[i].Add(verdicts[i]);
            if (!foreign) native_totals[i].Add(verdicts[i]);
          }
          if (corpus) {
            const std::string link = tarvik::BuildLink(tarvik::ConverterField::Qqdl, address);
            std::fprintf(
                corpus, "%.*s\t%.*s\t%s\t%s\n", static_cast<int>(group.name.size()),
                group.name.data(), static_cast<int>(tarvik::reading::NameOf(written).size()),
                tarvik::reading::NameOf(written).data(), link.c_str(), Hex(expected).c_str());
          }
        }
      }
      if (tallies[0].counts[0] + tallies[0].counts[1] + tallies[0].counts[2] +
              tallies[0].counts[3] ==
          0)
        continue;
      PrintRow(group.name, tarvik::reading::NameOf(written), tallies);
    }
  }
  PrintRow("all, but charsets made for another language", "", native_totals);
  PrintRow("all", "", totals);
  if (corpus) std::fclose(corpus);
  return 0;
}
