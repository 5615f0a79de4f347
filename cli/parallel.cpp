#include "cli/parallel.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/converter.h"
#include "platform/system_charsets.h"

namespace tarvik::cli {
namespace {

// The most a worker reads at a time. A line cut by the end of a read goes to
// the front of the next; one at least half as long stops the reading.
constexpr size_t kWindowSize = 1 << 20;
// A read that brings this much tells of input that comes faster than one
// thread converts: another worker starts, up to the number asked for.
constexpr size_t kBusyRead = 1 << 15;
// Where a block's output starts: larger than most blocks', kept from one
// block to the next.
constexpr size_t kBlockSize = 1 << 17;

// A worker's output for one block: room in place, grown as needed and kept
// from one block to the next.
class BlockOutput final : public Output {
 public:
  BlockOutput() : buffer_(kBlockSize, '\0') { TakeBack(0); }

  size_t size() const { return static_cast<size_t>(end() - buffer_.data()); }
  std::string_view text(size_t from, size_t to) const {
    return std::string_view(buffer_.data() + from, to - from);
  }
  // Keeps the first `size` bytes.
  void TakeBack(size_t size) { SetRoom(buffer_.data() + size, buffer_.data() + buffer_.size()); }

 private:
  void Overflow(std::string_view bytes) override {
    if (bytes.empty()) return;
    std::memcpy(MoreRoom(bytes.size()), bytes.data(), bytes.size());
    Commit(bytes.size());
  }

  char* MoreRoom(size_t size) override {
    const size_t used = this->size();
    buffer_.resize(std::max(buffer_.size() * 2, used + size));
    TakeBack(used);
    return end();
  }

  std::string buffer_;
};

struct Block {
  // The worker that reads into it.
  unsigned owner = 0;
  uint64_t index = 0;
  long long first_number = 0;
  // What a read brought: whole lines up to `lines_end`, the last perhaps
  // without its line break at the end of the input.
  std::unique_ptr<char[]> window{new char[kWindowSize]};
  size_t lines_end = 0;

  // What converting them wrote: the output, and each message with the place
  // in the output where its line's output starts and where it came.
  struct Message {
    size_t line_start;
    size_t at;
    std::string text;
  };
  BlockOutput output;
  std::vector<Message> messages;
  uint64_t failures = 0;
};

// A Converter's messages, noted with the place they came in the output.
class MessageNotes final : public Output {
 public:
  explicit MessageNotes(Block& block) : block_(block) {}
  size_t line_start = 0;

 private:
  void Overflow(std::string_view bytes) override {
    if (!bytes.empty())
      block_.messages.push_back({line_start, block_.output.size(), std::string(bytes)});
  }

  Block& block_;
};

// The lines of `text`, the last perhaps without its line break. Counted in
// runs of a fixed length into a byte, which compilers turn into vector
// compares at -O2 already; many times as fast as memchr from line to line.
long long CountLines(std::string_view text) {
  constexpr size_t kRun = 128;
  long long count = 0;
  size_t at = 0;
  for (; text.size() - at >= kRun; at += kRun) {
    unsigned char in_run = 0;
    for (size_t i = 0; i < kRun; ++i)
      in_run = static_cast<unsigned char>(in_run + (text[at + i] == '\n'));
    count += in_run;
  }
  for (; at < text.size(); ++at)
    count += text[at] == '\n';
  return count + (text.empty() || text.back() == '\n' ? 0 : 1);
}

void ConvertBlock(Block& block, Converter& converter) {
  block.output.TakeBack(0);
  block.messages.clear();
  block.failures = 0;
  MessageNotes notes(block);
  const std::string_view lines(block.window.get(), block.lines_end);
  long long number = block.first_number;
  for (size_t start = 0; start < lines.size(); ++number) {
    const size_t end = std::min(lines.find('\n', start), lines.size());
    const std::string_view line = WithoutCarriageReturn(lines.substr(start, end - start));
    start = end + 1;
    notes.line_start = block.output.size();
    try {
      block.failures += converter.Convert(line, number, block.output, notes);
    } catch (const std::bad_alloc&) {
      // What the line wrote is taken back, as where it has not gone out when
      // converted on its own; its messages stay.
      block.output.TakeBack(notes.line_start);
      for (Block::Message& message : block.messages)
        message.at = std::min(message.at, notes.line_start);
      block.output.Append("\n");
      notes.Append(TooLongMessage(number));
      ++block.failures;
    }
  }
}

// Writes what converting `block` wrote, as converting its lines one at a
// time writes it: a line's messages and output in their order, and after a
// failed write nothing from the next line on. False once output has failed.
bool WriteBlock(const Block& block, BlockSink& sink) {
  Output& out = sink.out();
  size_t at = 0;
  size_t line_start = std::string::npos;
  for (const Block::Message& message : block.messages) {
    if (message.line_start != line_start) {
      line_start = message.line_start;
      out.Append(block.output.text(at, line_start));
      at = line_start;
      if (!sink.ok()) return false;
    }
    out.Append(block.output.text(at, message.at));
    at = message.at;
    sink.messages().Append(message.text);
  }
  out.Append(block.output.text(at, block.output.size()));
  sink.EndBlock();
  return sink.ok();
}

}  // namespace

std::string TooLongMessage(long long number) {
  return "line " + std::to_string(number) + ": too long to convert in memory\n";
}

struct LinePool::State {
  State(const Options& given, unsigned workers, BlockSink& to)
      : options(given), most_workers(workers), sink(to), converted(2 * workers) {}

  // One worker: two blocks of its own; reads into one when its turn comes,
  // converts it and hands it over for writing, until the reading stops.
  void Work(unsigned me) {
    platform::SystemCharsets charsets;
    Converter converter(options, charsets);
    for (;;) {
      std::unique_ptr<Block> block;
      {
        std::unique_lock<std::mutex> lock(mutex);
        returned.wait(lock, [&] { return !own[me].empty(); });
        block = std::move(own[me].back());
        own[me].pop_back();
      }
      if (!ReadBlock(*block)) {
        Release(std::move(block));
        return;
      }
      ConvertBlock(*block, converter);
      Converted(std::move(block));
    }
  }

  // Called with `mutex` held. False where the system has no thread to
  // give: the workers there are carry on.
  bool StartWorker() {
    const unsigned me = static_cast<unsigned>(threads.size());
    if (own.size() <= me) own.emplace_back();
    while (own[me].size() < 2) {
      own[me].push_back(std::make_unique<Block>());
      own[me].back()->owner = me;
    }
    try {
      threads.emplace_back([this, me] { Work(me); });
    } catch (const std::system_error&) {
      no_more_threads = true;
      return false;
    }
    return true;
  }

  // Reads the next block into `block`, at this worker's turn; false once
  // the reading has stopped.
  bool ReadBlock(Block& block) {
    std::lock_guard<std::mutex> lock(read_mutex);
    char* const window = block.window.get();
    for (;;) {
      if (stop.why != Stop::Reading) return false;
      if (failed) {
        stop.why = Stop::OutputFailed;
        return false;
      }
      const size_t filled = stop.cut.size();
      if (filled >= kWindowSize / 2) {
        stop.why = Stop::LongLine;
        return false;
      }
      std::memcpy(window, stop.cut.data(), filled);
      const long got = input->Read(window + filled, kWindowSize - filled, stop.reason);
      if (got < 0) {
        stop.why = Stop::ReadError;
        return false;
      }
      if (got == 0) {
        stop.why = Stop::End;
        if (filled == 0) return false;
        block.lines_end = filled;
        stop.cut.clear();
        break;
      }
      const size_t end = filled + static_cast<size_t>(got);
      const size_t last = std::string_view(window + filled, end - filled).rfind('\n');
      if (last == std::string_view::npos) {
        stop.cut.assign(window, end);
        continue;
      }
      block.lines_end = filled + last + 1;
      stop.cut.assign(window + block.lines_end, end - block.lines_end);
      if (static_cast<size_t>(got) >= kBusyRead) {
        std::lock_guard<std::mutex> threads_lock(mutex);
        if (threads.size() < most_workers && !no_more_threads) StartWorker();
      }
      break;
    }
    block.first_number = stop.lines + 1;
    stop.lines += CountLines(std::string_view(window, block.lines_end));
    block.index = next_index++;
    return true;
  }

  // Hands a block over for writing. The worker that finds no other writing
  // writes it, if it is the next, and each converted block after it, so
  // that no worker waits for another to write.
  void Converted(std::unique_ptr<Block> block) {
    std::unique_lock<std::mutex> lock(write_mutex);
    converted[static_cast<size_t>(block->index % converted.size())] = std::move(block);
    if (writing) return;
    writing = true;
    for (;;) {
      std::unique_ptr<Block>& next =
          converted[static_cast<size_t>(next_written % converted.size())];
      if (!next) break;
      std::unique_ptr<Block> written = std::move(next);
      lock.unlock();
      if (!failed) failed = !WriteBlock(*written, sink);
      lock.lock();
      stop.failures += written->failures;
      ++next_written;
      Release(std::move(written));
    }
    writing = false;
  }

  // Gives a block back to the worker that reads into it.
  void Release(std::unique_ptr<Block> block) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      own[block->owner].push_back(std::move(block));
    }
    returned.notify_all();
  }

  const Options& options;
  const unsigned most_workers;
  BlockSink& sink;

  TextInput* input = nullptr;
  // Taken for each read, in turns.
  std::mutex read_mutex;
  // Under read_mutex, but its failures under write_mutex.
  Stop stop;
  uint64_t next_index = 0;

  std::mutex mutex;
  // Signalled when a block comes back to its worker.
  std::condition_variable returned;
  // Each worker's blocks that are not in flight.
  std::vector<std::vector<std::unique_ptr<Block>>> own;
  std::vector<std::thread> threads;
  bool no_more_threads = false;

  std::mutex write_mutex;
  // The blocks converted and not yet written, each at its index modulo the
  // size: at most two per worker are in flight.
  std::vector<std::unique_ptr<Block>> converted;
  bool writing = false;
  uint64_t next_written = 0;
  std::atomic<bool> failed{false};
};

LinePool::LinePool(const Options& options, unsigned workers, BlockSink& sink)
    : state_(new State(options, std::max(workers, 1u), sink)) {}

LinePool::~LinePool() = default;

LinePool::Stop LinePool::Read(TextInput& input) {
  State& s = *state_;
  s.input = &input;
  s.stop = Stop();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.StartWorker()) {
      s.stop.why = Stop::NoThread;
      return std::move(s.stop);
    }
  }
  // A worker starts only from one that is reading: once every worker
  // started has been joined, none is left.
  for (size_t i = 0;; ++i) {
    std::thread worker;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (i == s.threads.size()) break;
      worker = std::move(s.threads[i]);
    }
    worker.join();
  }
  std::lock_guard<std::mutex> lock(s.mutex);
  s.threads.clear();
  return std::move(s.stop);
}

}  // namespace tarvik::cli
