#include "cli/run.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "cli/converter.h"
#include "cli/io.h"
#include "cli/output.h"
#include "cli/parallel.h"
#include "cli/text_input.h"
#include "platform/system_charsets.h"

namespace tarvik::cli {
namespace {

constexpr size_t kReadSize = 1 << 16;
constexpr size_t kBufferSize = 1 << 16;
// A piece this long that does not fit in the room left goes straight to the
// stream, uncopied.
constexpr size_t kDirectSize = kBufferSize / 4;

// Standard output: pieces are gathered, and one too large for the room left
// is written as it comes. After a failed write everything is dropped.
class BufferedOutput final : public Output {
 public:
  explicit BufferedOutput(int fd) : stream_(fd), buffer_(new char[kBufferSize]) { Empty(); }

  // Writes what has gathered; false once output has failed.
  bool Flush() {
    if (const size_t gathered = Gathered(); gathered > 0) {
      input_start_ = input_start_ < gathered ? kWrittenOut : 0;
      Send(std::string_view(buffer_.get(), gathered));
      Empty();
    }
    return status_ == OutputStream::Status::Ok;
  }

  // The start of one input's output.
  void StartInput() { input_start_ = Gathered(); }

  // Takes back what an input wrote, where none of it has gone out yet, and
  // leaves one empty line in its place; else ends the line it left open.
  void AbandonInput() {
    if (input_start_ != kWrittenOut) {
      if (status_ == OutputStream::Status::Ok) SetRoom(buffer_.get() + input_start_, Limit());
      Append("\n");
    } else if (!EndsLine()) {
      Append("\n");
    }
  }

  OutputStream::Status status() const { return status_; }
  const std::string& reason() const { return reason_; }
  void PreferLargePipe() { stream_.PreferLargePipe(); }

 private:
  static constexpr size_t kWrittenOut = static_cast<size_t>(-1);

  void Overflow(std::string_view bytes) override {
    if (bytes.empty() || status_ != OutputStream::Status::Ok) return;
    Flush();
    if (bytes.size() < kDirectSize) {
      Append(bytes);
      return;
    }
    input_start_ = kWrittenOut;
    Send(bytes);
  }

  // Room for a piece no larger than the buffer, once what has gathered is
  // written.
  char* MoreRoom(size_t size) override {
    if (size > kBufferSize || !Flush()) return nullptr;
    return end();
  }

  size_t Gathered() const { return static_cast<size_t>(end() - buffer_.get()); }
  char* Limit() const { return buffer_.get() + kBufferSize; }
  // After a failed write no room is left: every piece goes to Overflow,
  // which drops it.
  void Empty() {
    SetRoom(buffer_.get(), status_ == OutputStream::Status::Ok ? Limit() : buffer_.get());
  }

  bool EndsLine() const { return Gathered() > 0 ? end()[-1] == '\n' : sent_ends_line_; }

  void Send(std::string_view bytes) {
    if (status_ != OutputStream::Status::Ok) return;
    status_ = stream_.Write(bytes, reason_);
    sent_ends_line_ = bytes.back() == '\n';
  }

  OutputStream stream_;
  std::unique_ptr<char[]> buffer_;
  size_t input_start_ = 0;
  bool sent_ends_line_ = true;
  OutputStream::Status status_ = OutputStream::Status::Ok;
  std::string reason_;
};

// The error stream: each line goes out whole, prefixed, after what standard
// output has gathered, so that the two keep their order on a terminal.
class MessageOutput final : public Output {
 public:
  MessageOutput(int fd, BufferedOutput& before) : stream_(fd), before_(before) {}

  // Writes "tarvik-cli: TEXT" as one line. Where the error stream itself
  // fails there is nowhere left to tell.
  void Line(std::string_view text) {
    before_.Flush();
    std::string line = "tarvik-cli: ";
    line.append(text).append("\n");
    std::string reason;
    stream_.Write(line, reason);
  }

  // Put before the messages of the inputs, "FILE: " while a file is read.
  void set_source(std::string source) { source_ = std::move(source); }
  const std::string& source() const { return source_; }

 private:
  // With no room of its own, every piece comes here.
  void Overflow(std::string_view bytes) override {
    for (;;) {
      const size_t line_break = bytes.find('\n');
      pending_.append(bytes.substr(0, line_break));
      if (line_break == bytes.npos) return;
      Line(source_ + pending_);
      pending_.clear();
      bytes.remove_prefix(line_break + 1);
    }
  }

  OutputStream stream_;
  BufferedOutput& before_;
  std::string source_;
  std::string pending_;
};

// Where -j asks for more than one thread, the lines of each FILE and of
// standard input are converted on a LinePool, which writes through this
// session while it reads (and with --extract settles them on its converter).
class Session final : public BlockSink {
 public:
  Session(const Options& options, int output, int error)
      : converter_(options, charsets_), out_(output), messages_(error, out_) {
    const unsigned jobs = options.jobs > 0 ? options.jobs : std::thread::hardware_concurrency();
    if (jobs > 1) {
      pool_ = std::make_unique<LinePool>(options, jobs, *this);
      // A pool writes a block at a time; from a pipe of 64 KiB, its reader
      // would wake for each eighth of one.
      out_.PreferLargePipe();
    }
  }

  // Converts one input numbered `number`; false once output has failed.
  bool Input(std::string_view text, long long number) override {
    out_.StartInput();
    try {
      failures_ += converter_.Convert(text, number, out_, messages_);
    } catch (const std::bad_alloc&) {
      out_.AbandonInput();
      TooLong(number);
    }
    return ok();
  }

  // The pool, or null.
  LinePool* pool() { return pool_.get(); }
  // Reads `input` on the pool; its failures count here.
  LinePool::Stop ReadOnPool(TextInput& input) {
    LinePool::Stop stop = pool_->Read(input);
    failures_ += stop.failures;
    return stop;
  }

  // Line `number` could not even be held in memory: an empty line in its place.
  void Skipped(long long number) {
    out_.Append("\n");
    TooLong(number);
  }

  // The end of one source of inputs (a TEXT, a FILE).
  bool EndSource() {
    out_.StartInput();
    failures_ += converter_.Finish(out_, messages_);
    return ok();
  }

  bool Flush() {
    out_.Flush();
    return ok();
  }

  // A read error, or a FILE that cannot be opened.
  void InputFailed(std::string_view what, std::string_view reason) {
    messages_.Line(messages_.source() + std::string(what) + ": " + std::string(reason));
    io_failed_ = true;
  }

  MessageOutput& messages() override { return messages_; }
  Output& out() override { return out_; }
  Converter& InOrder() override { return converter_; }

  int Status() {
    out_.Flush();
    if (!ok()) return kIoError;
    if (io_failed_) return kIoError;
    return failures_ > 0 ? kInputFailed : kSuccess;
  }

 private:
  void TooLong(long long number) {
    messages_.Append(TooLongMessage(number));
    ++failures_;
  }

  void EndBlock() override { out_.Flush(); }

  // Tells of a failed write once; a closed pipe quietly.
  bool ok() override {
    if (out_.status() == OutputStream::Status::Ok) return true;
    if (out_.status() == OutputStream::Status::Failed && !write_error_told_) {
      messages_.Line("write error: " + out_.reason());
      write_error_told_ = true;
    }
    return false;
  }

  platform::SystemCharsets charsets_;
  Converter converter_;
  BufferedOutput out_;
  MessageOutput messages_;
  // Counted so that no number of inputs can make it wrap.
  uint64_t failures_ = 0;
  bool io_failed_ = false;
  bool write_error_told_ = false;
  // Last: its workers are gone before the rest goes.
  std::unique_ptr<LinePool> pool_;
};

// The end of an input read whole.
bool EndInput(const TextInput& input, Session& session) {
  if (input.replaced() > 0) {
    session.Flush();
    session.messages().Line(session.messages().source() +
                            "warning: not valid UTF-16 throughout (code units read as U+FFFD: " +
                            std::to_string(input.replaced()) + ")");
  }
  return session.EndSource() && session.Flush();
}

// Converts the lines of `input` as they arrive, after `cut`, the start of
// line `number` + 1 already read; false once output has failed.
bool ReadLines(TextInput& input, Session& session, std::string_view cut = {},
               long long number = 0) {
  // A window of the input: whole lines are converted where they lie; a line
  // cut by the end of a read moves to the front, and the window grows only
  // for a line longer than itself.
  size_t capacity = kReadSize + cut.size();
  std::unique_ptr<char[]> window(new char[capacity]);
  std::copy(cut.begin(), cut.end(), window.get());
  size_t filled = cut.size();
  // The rest of a line too long to hold is read past, not converted.
  bool skipping = false;
  std::string reason;
  for (;;) {
    if (capacity - filled < kReadSize / 2 && !skipping) {
      try {
        // Doubling must not wrap around where size_t has 32 bits.
        if (capacity > std::numeric_limits<size_t>::max() / 2) throw std::bad_alloc();
        std::unique_ptr<char[]> larger(new char[capacity * 2]);
        std::memcpy(larger.get(), window.get(), filled);
        window = std::move(larger);
        capacity *= 2;
      } catch (const std::bad_alloc&) {
        session.Skipped(++number);
        skipping = true;
        filled = 0;
      }
    }
    const long got = input.Read(window.get() + filled, capacity - filled, reason);
    if (got < 0) {
      session.InputFailed("read error", reason);
      return session.EndSource() && session.Flush();
    }
    if (got == 0) break;
    const size_t end = filled + static_cast<size_t>(got);
    size_t start = 0;
    while (const void* found = std::memchr(window.get() + filled, '\n', end - filled)) {
      const size_t newline = static_cast<size_t>(static_cast<const char*>(found) - window.get());
      if (skipping) {
        skipping = false;
      } else if (!session.Input(
                     WithoutCarriageReturn(std::string_view(window.get() + start, newline - start)),
                     ++number)) {
        return false;
      }
      start = newline + 1;
      filled = start;
    }
    filled = skipping ? 0 : end - start;
    std::memmove(window.get(), window.get() + start, filled);
    if (capacity > kReadSize && filled < kReadSize / 2) {
      std::unique_ptr<char[]> smaller(new char[kReadSize]);
      std::memcpy(smaller.get(), window.get(), filled);
      window = std::move(smaller);
      capacity = kReadSize;
    }
    // Everything that has arrived is answered before waiting for more.
    if (!session.Flush()) return false;
  }
  if (filled > 0 &&
      !session.Input(WithoutCarriageReturn(std::string_view(window.get(), filled)), ++number)) {
    return false;
  }
  return EndInput(input, session);
}

// Converts the lines of `stream`, on the pool where there is one, up to a
// line too long for its blocks; false once output has failed.
bool ReadInput(InputStream& stream, Session& session) {
  TextInput input(stream);
  if (!session.pool()) return ReadLines(input, session);
  // Each read of a stream is a block, numbered, converted and written
  // whole: blocks of what one pipe of 64 KiB holds cost more in hand-offs
  // between the threads than one thread takes to convert them.
  stream.PreferLargePipe();
  const LinePool::Stop stop = session.ReadOnPool(input);
  switch (stop.why) {
    case LinePool::Stop::Reading:
    case LinePool::Stop::End:
      return EndInput(input, session);
    case LinePool::Stop::ReadError:
      session.InputFailed("read error", stop.reason);
      return session.EndSource() && session.Flush();
    case LinePool::Stop::LongLine:
      return ReadLines(input, session, stop.cut, stop.lines);
    case LinePool::Stop::OutputFailed:
      return false;
    case LinePool::Stop::NoThread:
      return ReadLines(input, session);
  }
  return false;
}

int Run(const Options& options, int input, int output, int error) {
  Session session(options, output, error);
  if (options.help || options.version) {
    session.out().Append(options.help ? std::string_view(Usage()) : std::string_view(kVersion));
    return session.Status();
  }
  long long number = 0;
  for (const std::string& text : options.texts) {
    if (!session.Input(text, ++number) || !session.EndSource()) return session.Status();
  }
  if (options.texts.empty() && options.input_files.empty()) {
    InputStream standard_input(input);
    ReadInput(standard_input, session);
    return session.Status();
  }
  for (const std::string& file : options.input_files) {
    InputStream stream(input);
    const bool standard = file == "-";
    session.messages().set_source(standard ? "standard input: " : file + ": ");
    std::string reason;
    if (!standard && !stream.Open(file, reason)) {
      session.InputFailed("cannot open", reason);
      continue;
    }
    if (!ReadInput(stream, session)) break;
  }
  return session.Status();
}

}  // namespace

int UsageError(std::string_view message, int error) {
  OutputStream errors(error);
  std::string reason;
  errors.Write("tarvik-cli: " + std::string(message) + " (tarvik-cli --help for usage)\n", reason);
  return kUsageError;
}

int Main(const std::vector<std::string>& arguments, int input, int output, int error) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  const ParsedArguments parsed = ParseArguments(views);
  if (!parsed.error.empty()) return UsageError(parsed.error, error);
  if (parsed.options.open) return OpenCommand(parsed.options, error);
  if (parsed.options.handler != Options::Handler::Keep)
    return HandlerCommand(parsed.options, output, error);
  return Run(parsed.options, input, output, error);
}

}  // namespace tarvik::cli
