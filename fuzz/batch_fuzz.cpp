// A text read as a batch, as the page reads it (reading::Batch over the whole
// text) and as tarvik-cli --extract reads it (line by line through the
// converter), with and without --strict: the CLI writes the request of each
// converted row, in the order of the rows, and nothing else; it fails as many
// inputs as there are rows it does not write; and every row with an address
// has a request of printable ASCII that percent-decodes as that address does
// (the request keeps the escapes the address has). The quick looks at lines
// give what slow ones give.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/converter.h"
#include "platform/system_charsets.h"
#include "fuzz/fuzz_check.h"
#include "reading/batch.h"
#include "reading/byte_classes.h"
#include "reading/forms.h"
#include "reading/lines.h"
#include "reading/request.h"

namespace {

using tarvik::reading::RowState;

struct Rows final : tarvik::reading::BatchSink {
  std::string written;
  uint64_t not_written = 0;
  std::string request;

  void Row(tarvik::reading::BatchRow& row) override {
    if (row.state == RowState::Failed) {
      ++not_written;
      return;
    }
    request.clear();
    tarvik::reading::AppendRequest(request, row.reading.bytes);
    for (const char c : request)
      FUZZ_CHECK(c > 0x20 && c < 0x7F);
    // The request keeps the address's own escapes: both decode alike.
    std::string decoded = request;
    tarvik::reading::PercentDecode(decoded);
    std::string address = row.reading.bytes;
    tarvik::reading::PercentDecode(address);
    FUZZ_CHECK(decoded == address);
    if (row.state == RowState::Converted) {
      written += request;
      written += '\n';
    } else {
      ++not_written;
    }
  }
};

// The looks that pass over most of a page give what a look at each byte and
// at each word gives: every path the masks of the bytewise one, and
// MayHoldRows whether any word of the line MayBeRow.
void CheckQuickLooks(std::string_view text) {
  using tarvik::reading::VectorLevel;
  for (size_t at = 0; at <= text.size(); ++at) {
    for (const VectorLevel path : tarvik::reading::kAllVectorLevels) {
      if (path > tarvik::reading::BestVectorLevel()) continue;
      FUZZ_CHECK(tarvik::reading::Base64Bytes(text, at, path) ==
                 tarvik::reading::Base64Bytes(text, at, VectorLevel::Bytes));
      FUZZ_CHECK(tarvik::reading::SeparatorStarts(text, at, path) ==
                 tarvik::reading::SeparatorStarts(text, at, VectorLevel::Bytes));
      const tarvik::reading::ByteMasks both = tarvik::reading::BothMasks(text, at, path);
      FUZZ_CHECK(both.base64 == tarvik::reading::Base64Bytes(text, at, VectorLevel::Bytes));
      FUZZ_CHECK(both.separators == tarvik::reading::SeparatorStarts(text, at, VectorLevel::Bytes));
    }
  }
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    bool any = false;
    for (size_t word = 0; word <= line.size() && !any;) {
      const size_t word_end = std::min(line.find_first_of(" \t", word), line.size());
      any = tarvik::reading::MayBeRow(line.substr(word, word_end - word));
      word = word_end + 1;
    }
    FUZZ_CHECK(tarvik::reading::MayHoldRows(line) == any);
    // A line with no separator holds no ":", and is looked at without one.
    if (line.find(':') == line.npos) {
      FUZZ_CHECK(tarvik::reading::MayHoldRows(line, tarvik::reading::Base64Bytes(line, 0), false) ==
                 any);
    }
    at = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckQuickLooks(text);
  static tarvik::platform::SystemCharsets charsets;
  for (const bool strict : {false, true}) {
    const tarvik::reading::ReadOptions options{std::nullopt, tarvik::reading::Charset::Auto,
                                               strict};
    Rows rows;
    tarvik::reading::Batch batch(options, charsets);
    batch.ReadText(text, rows);
    const tarvik::reading::BatchCounts& counts = batch.counts();
    FUZZ_CHECK(counts.incomplete + counts.failed == rows.not_written);

    std::vector<std::string_view> arguments = {"--extract", "--to", "uri"};
    if (strict) arguments.push_back("--strict");
    const tarvik::cli::ParsedArguments parsed = tarvik::cli::ParseArguments(arguments);
    FUZZ_CHECK(parsed.error.empty());
    tarvik::cli::Converter converter(parsed.options, charsets);
    tarvik::cli::StringOutput out;
    tarvik::cli::StringOutput messages;
    uint64_t failures = 0;
    tarvik::reading::ForEachLine(text, [&](std::string_view line, long long number) {
      failures += converter.Convert(line, number, out, messages);
    });
    failures += converter.Finish(out, messages);
    FUZZ_CHECK(out.text == rows.written);
    FUZZ_CHECK(failures == rows.not_written);
  }
  return 0;
}
