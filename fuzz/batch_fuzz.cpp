// A text read as a batch, as the page reads it (reading::Batch over the whole
// text) and as tarvik-cli --extract reads it (line by line through the
// converter), with and without --strict: the CLI writes the request of each
// converted row, in the order of the rows, and nothing else; it fails as many
// inputs as there are rows it does not write; and every row with an address
// has a request of printable ASCII that percent-decodes as that address does
// (the request keeps the escapes the address has).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/converter.h"
#include "platform/system_charsets.h"
#include "fuzz/fuzz_check.h"
#include "reading/batch.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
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
