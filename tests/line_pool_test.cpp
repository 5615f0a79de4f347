#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "cli/converter.h"
#include "cli/io.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/parallel.h"
#include "cli/text_input.h"
#include "platform/system_charsets.h"
#include "tests/counting_new.h"

namespace tarvik::cli {
namespace {

// Keeps nothing of what it is given.
class Discard final : public Output {
  void Overflow(std::string_view /*bytes*/) override {}
};

class DiscardingSink final : public BlockSink {
 public:
  explicit DiscardingSink(const Options& options) : converter_(options, charsets_) {}
  Output& out() override { return out_; }
  Output& messages() override { return messages_; }
  bool ok() override { return true; }
  void EndBlock() override {}
  Converter& InOrder() override { return converter_; }
  bool Input(std::string_view line, long long number) override {
    converter_.Convert(line, number, out_, messages_);
    return true;
  }

 private:
  Discard out_;
  Discard messages_;
  platform::SystemCharsets charsets_;
  Converter converter_;
};

// The bytes the program holds once `pool` has read `text` from a file.
size_t HeldAfterReading(LinePool& pool, const std::string& text) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "line_pool_test";
  std::ofstream(path, std::ios::binary) << text;
  {
    InputStream stream(0);
    std::string reason;
    EXPECT_TRUE(stream.Open(path.u8string(), reason)) << reason;
    TextInput input(stream);
    EXPECT_EQ(pool.Read(input).why, LinePool::Stop::End);
  }
  std::filesystem::remove(path);
  return testing::g_live_bytes;
}

TEST(LinePool, GivesBackWhatAVeryLongLineGrewOnceItIsWritten) {
  // Blank lines, whose output is small, over two blocks so that both
  // workers start; then the same with an address of 480 KiB among them,
  // whose output alone is larger than a block's output starts.
  const std::string blanks(700 << 10, ' ');
  std::string blank_lines;
  for (size_t at = 0; at < blanks.size(); at += 8)
    blank_lines.append(blanks, at, 7).append("\n");
  const std::string long_line = "http://a.b/" + std::string(480 << 10, 'x') + "\n";
  const std::string with_long_line = blank_lines + long_line + blank_lines;
  const Options options;
  DiscardingSink sink(options);
  LinePool pool(options, 2, sink);
  const size_t before = HeldAfterReading(pool, blank_lines);
  const size_t after = HeldAfterReading(pool, with_long_line);
  EXPECT_LT(after, before + (long_line.size() >> 1)) << before << " " << after;
}

}  // namespace
}  // namespace tarvik::cli
