#include "cli/run.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "cli/charset.h"
#include "cli/converter.h"
#include "cli/io.h"

namespace tarvik::cli {
namespace {

constexpr size_t kReadSize = 1 << 16;

class StringOutput : public Output {
 public:
  explicit StringOutput(std::string& text) : text_(text) {}
  void Append(std::string_view bytes) override { text_.append(bytes); }

 private:
  std::string& text_;
};

class Session {
 public:
  Session(const Options& options, int output, int error)
      : converter_(options, charsets_), output_(output), error_(error) {}

  void Input(std::string_view text) {
    ++number_;
    failures_ += converter_.Convert(text, number_, out_sink_, errors_sink_);
    Report();
  }

  void Finish() {
    failures_ += converter_.Finish(out_sink_, errors_sink_);
    Report();
  }

  void Report() {
    if (!errors_.empty()) {
      Flush();
      std::string message;
      for (size_t start = 0; start < errors_.size();) {
        const size_t end = errors_.find('\n', start) + 1;
        message += "tarvik-cli: " + errors_.substr(start, end - start);
        start = end;
      }
      errors_.clear();
      WriteAll(error_, message.data(), message.size());
    }
  }

  // Writes what is waiting; false once the output is gone.
  bool Flush() {
    if (!out_.empty() && ok_) ok_ = WriteAll(output_, out_.data(), out_.size());
    out_.clear();
    return ok_;
  }

  int Status() {
    Finish();
    Flush();
    if (!ok_) return 1;
    return failures_ > 0 ? 1 : 0;
  }

 private:
  SystemCharsets charsets_;
  Converter converter_;
  int output_;
  int error_;
  std::string out_;
  std::string errors_;
  StringOutput out_sink_{out_};
  StringOutput errors_sink_{errors_};
  long long number_ = 0;
  uint64_t failures_ = 0;
  bool ok_ = true;
};

std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

int Run(const Options& options, int input, int output, int error) {
  Session session(options, output, error);
  if (!options.texts.empty()) {
    for (const std::string& text : options.texts)
      session.Input(text);
    return session.Status();
  }
  // A window of the input: whole lines are converted where they lie; a line
  // cut by the end of a read moves to the front, and the window grows only
  // for a line longer than itself.
  std::string window(kReadSize, '\0');
  size_t filled = 0;
  for (;;) {
    if (window.size() - filled < kReadSize / 2) window.resize(window.size() * 2);
    const long got = ReadSome(input, window.data() + filled, window.size() - filled);
    if (got <= 0) break;
    const size_t end = filled + static_cast<size_t>(got);
    size_t start = 0;
    size_t search = filled;
    while (const void* found = std::memchr(window.data() + search, '\n', end - search)) {
      const size_t newline = static_cast<size_t>(static_cast<const char*>(found) - window.data());
      session.Input(
          WithoutCarriageReturn(std::string_view(window.data() + start, newline - start)));
      start = newline + 1;
      search = start;
    }
    std::memmove(window.data(), window.data() + start, end - start);
    filled = end - start;
    if (window.size() > kReadSize && filled < kReadSize / 2) window.resize(kReadSize);
    // Everything that has arrived is answered before waiting for more.
    if (!session.Flush()) return 1;
  }
  if (filled > 0) session.Input(WithoutCarriageReturn(std::string_view(window.data(), filled)));
  return session.Status();
}

int Main(const std::vector<std::string_view>& arguments, int input, int output, int error) {
  const ParsedArguments parsed = ParseArguments(arguments);
  if (!parsed.error.empty()) {
    const std::string message = "tarvik-cli: " + parsed.error + " (tarvik-cli --help for usage)\n";
    WriteAll(error, message.data(), message.size());
    return 2;
  }
  if (parsed.options.help) return WriteAll(output, kUsage, std::strlen(kUsage)) ? 0 : 1;
  if (parsed.options.version) return WriteAll(output, kVersion, std::strlen(kVersion)) ? 0 : 1;
  return Run(parsed.options, input, output, error);
}

}  // namespace tarvik::cli
