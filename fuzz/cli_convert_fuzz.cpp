// One input of tarvik-cli under several option sets, which between them write
// every output form: it never fails outside --strict and --extract (which
// fails the links it does not write) but where it is no link and no address
// (without --from), gives exactly one
// result per input (as many lines as its form's row says), a strict failure
// is one empty line (with --to all, the line of the link that cannot carry
// the address) and one message, every message is one line, a request is
// printable ASCII, every file name is one that downloaders can save under,
// and no byte written is a control character other than the line break that
// ends a line.
// Also: the short way that the reader takes for an everyday link or address
// reads what the full reading reads, with and without --from, and a name's
// segment is found many bytes at a time where the byte loop finds it.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/converter.h"
#include "platform/system_charsets.h"
#include "fuzz/fuzz_check.h"
#include "reading/characters.h"
#include "reading/everyday.h"
#include "reading/reader.h"
#include "reading/request.h"
#include "reading/segment.h"

namespace {

size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The messages that are no warnings: one per failed input.
uint64_t Failures(const std::string& messages) {
  uint64_t failures = 0;
  for (size_t at = 0; at < messages.size(); at = messages.find('\n', at) + 1) {
    FUZZ_CHECK(messages.compare(at, 8, "line 1: ") == 0);
    if (messages.compare(at, 17, "line 1: warning: ") != 0) ++failures;
  }
  return failures;
}

void CheckShortWay(std::string_view input, tarvik::reading::Charsets& charsets) {
  using namespace tarvik::reading;
  using tarvik::ConverterField;
  const std::optional<ConverterField> froms[] = {std::nullopt,
                                                 ConverterField::Plain,
                                                 ConverterField::Thunder,
                                                 ConverterField::FlashGet,
                                                 ConverterField::Qqdl,
                                                 ConverterField::RayFile};
  for (const std::optional<ConverterField> from : froms) {
    for (const bool strict : {false, true}) {
      for (const Charset charset : {Charset::Auto, Charset::Raw, Charset::Utf8}) {
        const ReadOptions options{from, charset, strict};
        Reader reader(options, charsets);
        Reading quick;
        Reading full;
        reader.Read(input, quick);
        reader.ReadInFull(input, full);
        FUZZ_CHECK(quick.form == full.form && quick.bytes == full.bytes &&
                   quick.Text() == full.Text() && quick.charset == full.charset &&
                   quick.warnings == full.warnings && quick.error == full.error);
        std::string room;
        std::string_view address;
        if (!from && ReadEverydayLink(input, strict, room, address) != ConverterField::Plain)
          FUZZ_CHECK(full.ok() && full.warnings.empty() && full.Text() == address);
      }
    }
  }
}

// Every scan that this processor runs finds the segment where the byte loop
// does.
void CheckSegmentScans(std::string_view path) {
  using namespace tarvik::reading;
  const SegmentSpan expected = FindLastSegment(path, VectorLevel::Bytes);
  for (const VectorLevel level : kAllVectorLevels) {
    if (level <= BestVectorLevel()) FUZZ_CHECK(FindLastSegment(path, level) == expected);
  }
}

// No terminal takes any of the output or the messages for a command: no
// byte is a C0 control but the line break that ends a line, none is DEL, and
// no C1 control is written as UTF-8.
void CheckNoControls(const std::string& text) {
  using namespace tarvik::reading;
  FUZZ_CHECK(text.empty() || text.back() == '\n');
  for (size_t at = 0; at < text.size(); ++at)
    FUZZ_CHECK(text[at] == '\n' || (!IsAsciiControl(text[at]) && !StartsC1Control(text, at)));
}

// Every name given to a downloader is one it can save under.
void CheckNames(const std::string& entries) {
  using namespace tarvik::reading;
  // An entry's name is a line of its own that starts so; a name may hold the
  // same text again.
  constexpr std::string_view kOut = "  out=";
  for (size_t line = 0, end; line < entries.size(); line = end + 1) {
    end = std::min(entries.find('\n', line), entries.size());
    if (entries.compare(line, kOut.size(), kOut) != 0) continue;
    const size_t at = line + kOut.size();
    const std::string_view name(entries.data() + at, end - at);
    FUZZ_CHECK(!name.empty() && name.size() <= kLongestFileName && IsValidUtf8(name));
    FUZZ_CHECK(FindHidden(name).kind == Hidden::None);
    FUZZ_CHECK(name.find_first_of("/\\<>:\"|?*") == std::string_view::npos);
    FUZZ_CHECK(name.back() != '.' && name.back() != ' ');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tarvik::cli::Options;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const std::vector<std::vector<std::string_view>> kOptionSets = {
      {},
      {"--to", "all"},
      {"--strict"},
      {"--strict", "--to", "thunder", "--charset", "gbk"},
      {"--from", "flashget", "--to", "rayfile"},
      {"--charset", "utf-8", "--to", "qqdl"},
      {"--to", "flashget"},
      {"--extract"},
      {"--extract", "--strict", "--to", "all"},
      {"--to", "uri"},
      {"--extract", "--to", "aria2"},
      {"--to", "aria2", "--charset", "utf-8"},
      {"--from", "plain", "--charset", "raw", "--to", "all"},
      {"--charset", "big5", "--to", "all"},
      {"--strict", "--charset", "shift_jis", "--to", "aria2"},
      {"--charset", "euc-kr", "--to", "qqdl"},
  };
  static const bool every_form_written = [] {
    for (const tarvik::cli::OutputFormRow& row : tarvik::cli::kOutputForms) {
      bool written = false;
      for (const auto& arguments : kOptionSets)
        written = written || tarvik::cli::ParseArguments(arguments).options.to == row.form;
      FUZZ_CHECK(written);
    }
    return true;
  }();
  (void)every_form_written;
  static tarvik::platform::SystemCharsets charsets;
  CheckShortWay(input, charsets);
  CheckSegmentScans(input);
  for (const auto& arguments : kOptionSets) {
    const tarvik::cli::ParsedArguments parsed = tarvik::cli::ParseArguments(arguments);
    FUZZ_CHECK(parsed.error.empty());
    const Options& options = parsed.options;
    tarvik::cli::Converter converter(options, charsets);
    tarvik::cli::StringOutput out;
    tarvik::cli::StringOutput messages;
    uint64_t failures = converter.Convert(input, 1, out, messages);
    failures += converter.Finish(out, messages);
    FUZZ_CHECK(Failures(messages.text) == failures);
    CheckNoControls(out.text);
    CheckNoControls(messages.text);
    // A system without a GBK converter fails an input in any mode, and an
    // input that is no link and no address fails without --from.
    FUZZ_CHECK(
        options.strict || options.extract || failures == 0 ||
        messages.text.find("no GBK converter") != std::string::npos ||
        (!options.from && (messages.text.find("not a link or address") != std::string::npos ||
                           messages.text.find("not a link: its prefix") != std::string::npos)));
    if (options.to == tarvik::cli::OutputForm::Uri) {
      for (const char c : out.text)
        FUZZ_CHECK(c == '\n' || (c > 0x20 && c < 0x7F));
    }
    if (options.to == tarvik::cli::OutputForm::Aria2) CheckNames(out.text);
    if (!options.extract) {
      const size_t lines = Lines(out.text);
      FUZZ_CHECK(failures <= 1);
      if (failures == 1) {
        // With --to all, a link that cannot carry the address fails alone.
        FUZZ_CHECK(out.text == "\n" || (options.to == tarvik::cli::OutputForm::All && lines == 5 &&
                                        out.text.find("\nrayfile: \n") != std::string::npos));
      } else {
        const tarvik::cli::OutputFormRow& row = tarvik::cli::RowOf(options.to);
        FUZZ_CHECK(lines >= static_cast<size_t>(row.min_lines) &&
                   lines <= static_cast<size_t>(row.max_lines));
      }
    }
  }
  return 0;
}
