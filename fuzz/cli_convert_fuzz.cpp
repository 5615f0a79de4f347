// One input of tarvik-cli under several option sets: it never fails outside
// --strict, gives exactly one result per input (five lines with --to all),
// and a strict failure is one empty line and one message.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/converter.h"
#include "cli/system_charsets.h"
#include "fuzz/fuzz_check.h"

namespace {

size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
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
      {"--extract"},
      {"--extract", "--strict", "--to", "all"},
  };
  static tarvik::cli::SystemCharsets charsets;
  for (const auto& arguments : kOptionSets) {
    const tarvik::cli::ParsedArguments parsed = tarvik::cli::ParseArguments(arguments);
    FUZZ_CHECK(parsed.error.empty());
    const Options& options = parsed.options;
    tarvik::cli::Converter converter(options, charsets);
    tarvik::cli::StringOutput output;
    tarvik::cli::StringOutput messages;
    const uint64_t failures = converter.Convert(input, 1, output, messages);
    const std::string& out = output.text;
    const std::string& errors = messages.text;
    FUZZ_CHECK(Lines(errors) == static_cast<size_t>(failures));
    // A system without a GBK converter fails an input in any mode.
    FUZZ_CHECK(options.strict || failures == 0 ||
               errors.find("no GBK converter") != std::string::npos);
    if (!options.extract) {
      FUZZ_CHECK(failures <= 1);
      FUZZ_CHECK(Lines(out) ==
                 (failures == 1 || options.to != tarvik::cli::OutputForm::All ? 1u : 5u));
      if (failures == 1) FUZZ_CHECK(out == "\n");
    }
  }
  return 0;
}
