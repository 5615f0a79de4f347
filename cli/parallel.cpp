#include "cli/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/converter.h"
#include "platform/system_charsets.h"

namespace tarvik::cli {
namespace {

using Why = LinePool::Stop::Why;

// The most a block holds. A line cut by the end of a read of a stream goes
// to the front of the next; one at least half as long stops the reading.
constexpr size_t kWindowSize = 1 << 20;
// A file is read in stretches of this many bytes, one to a block: a block
// holds the lines that start in its stretch, the last read on to its end,
// so that a line shorter than half a window always fits.
constexpr size_t kStretch = kWindowSize / 2;
// Read past a stretch with it: the line cut at its end, mostly.
constexpr size_t kTail = 1 << 12;
// The system copies a file into memory several times as fast where the
// file's bytes and their place in memory lie alike within 64 bytes (Zen 3:
// a fifth of the time): windows start on 64 bytes, and so does the reading
// of each stretch but the first, a few bytes before the stretch.
constexpr size_t kAlignment = 64;
// A read that brings this much tells of input that comes faster than one
// thread converts: another worker starts, up to the number asked for.
constexpr size_t kBusyRead = 1 << 15;
// Where a block's output starts. It grows as blocks need and is kept from
// one block to the next, but after a line whose output alone is larger, a
// rare one: what that grew is given back once its block is written.
constexpr size_t kBlockSize = 1 << 17;

// A worker's output for one block: room in place, grown as needed.
class BlockOutput final : public Output {
 public:
  BlockOutput() : buffer_(kBlockSize, '\0') { TakeBack(0); }

  size_t size() const { return static_cast<size_t>(end() - buffer_.data()); }
  std::string_view text(size_t from, size_t to) const {
    return std::string_view(buffer_.data() + from, to - from);
  }
  // Keeps the first `size` bytes.
  void TakeBack(size_t size) { SetRoom(buffer_.data() + size, buffer_.data() + buffer_.size()); }
  // Gives its room back: the next block grows it anew.
  void Release() {
    std::string().swap(buffer_);
    TakeBack(0);
  }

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

// Gives back a window.
struct AlignedDelete {
  void operator()(char* bytes) const { ::operator delete[](bytes, std::align_val_t{kAlignment}); }
};

struct Block {
  // The worker that reads into it.
  unsigned owner = 0;
  // Its place among the blocks of the input, which are numbered, converted
  // and written in this order.
  uint64_t index = 0;
  // What reading brought: whole lines from `lines_begin` to `lines_end`, the
  // last perhaps without its line break at the end of the input, `lines` of
  // them from number `first_number` on.
  std::unique_ptr<char[], AlignedDelete> window{
      new (std::align_val_t{kAlignment}) char[kWindowSize]};
  size_t lines_begin = 0;
  size_t lines_end = 0;
  long long lines = 0;
  // Whether the reading stops after this block, and why; of a file, where
  // the lines not in the block start.
  Why why = Why::Reading;
  std::string reason;
  long long resume = 0;
  // Set once the blocks before it are numbered too: its lines are numbered
  // from `first_number` on, unless the reading stopped before it and the
  // block is `dropped`.
  std::atomic<bool> numbered{false};
  long long first_number = 0;
  bool dropped = false;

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
  size_t longest_output = 0;

  // With --extract: each row found, with the line of the block it was found
  // in (from 0), where its output and messages end, and its failures; the
  // lines after which a link was held; the lines up to the last after which
  // none was (those after it may go on into the next block), and where the
  // line after them starts.
  struct Row {
    long long line = 0;
    reading::RowState state = reading::RowState::Converted;
    std::string address;
    size_t output_end = 0;
    size_t messages_end = 0;
    uint64_t failures = 0;
  };
  std::vector<Row> rows;
  std::vector<long long> held_after;
  long long found_lines = 0;
  size_t found_end = 0;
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

// A Converter's rows, noted with the line they were found in and where
// their output and messages end.
class RowMarks final : public RowNotes {
 public:
  Block* block = nullptr;
  long long line = 0;

 private:
  void Written(const reading::BatchRow& row, uint64_t failures) override {
    Block::Row& noted = block->rows.emplace_back();
    noted.line = line;
    noted.state = row.state;
    noted.address.assign(row.reading.bytes);
    noted.output_end = block->output.size();
    noted.messages_end = block->messages.size();
    noted.failures = failures;
  }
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

// Numbers the lines of the blocks of an input, in the order of the blocks,
// as each block's lines are counted, in whatever order that comes. The
// reading stops at the first block that says so; those after it are dropped.
class Numbering {
 public:
  // At most `in_flight` blocks are counted before they are numbered.
  explicit Numbering(size_t in_flight) : counted_(in_flight) {}

  // The start of an input, whose lines and stop go to `stop`.
  void Start(LinePool::Stop& stop) {
    stop_ = &stop;
    next_ = 0;
  }
  // Where, of a file, the lines after those numbered start.
  long long resume() const { return resume_; }

  // Takes `block`, its lines counted, and numbers it where the blocks
  // before it are, and each block after it that waited for it.
  void Counted(Block& block) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      counted_[static_cast<size_t>(block.index % counted_.size())] = &block;
      for (;;) {
        Block*& slot = counted_[static_cast<size_t>(next_ % counted_.size())];
        if (!slot) break;
        Block& next = *std::exchange(slot, nullptr);
        ++next_;
        next.dropped = stop_->why != Why::Reading;
        if (!next.dropped) {
          next.first_number = stop_->lines + 1;
          stop_->lines += next.lines;
          if (next.why != Why::Reading) {
            stop_->why = next.why;
            stop_->reason = std::move(next.reason);
            resume_ = next.resume;
          }
        }
        next.numbered.store(true, std::memory_order_release);
      }
      if (waiting_ == 0) return;
    }
    numbered_.notify_all();
  }

  // Returns once `block` is numbered.
  void Wait(const Block& block) {
    if (block.numbered.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    numbered_.wait(lock, [&] { return block.numbered.load(std::memory_order_relaxed); });
    --waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable numbered_;
  unsigned waiting_ = 0;
  // The blocks counted and not yet numbered, each at its index modulo the
  // size.
  std::vector<Block*> counted_;
  uint64_t next_ = 0;
  LinePool::Stop* stop_ = nullptr;
  long long resume_ = 0;
};

// Converts one line into `block`; returns 1 where it failed --strict or
// memory, else 0.
uint64_t ConvertLine(std::string_view line, long long number, Converter& converter, Block& block,
                     MessageNotes& notes) {
  notes.line_start = block.output.size();
  try {
    return converter.Convert(line, number, block.output, notes);
  } catch (const std::bad_alloc&) {
    // What the line wrote is taken back, as where it has not gone out when
    // converted on its own; its messages stay.
    block.output.TakeBack(notes.line_start);
    for (Block::Message& message : block.messages)
      message.at = std::min(message.at, notes.line_start);
    block.output.Append("\n");
    notes.Append(TooLongMessage(number));
    return 1;
  }
}

// The lines that `block` converts, the last perhaps without its line break.
std::string_view LinesOf(const Block& block) {
  return std::string_view(block.window.get() + block.lines_begin,
                          block.lines_end - block.lines_begin);
}

// The line of `lines` at `start`, without its line break; moves `start`
// past that.
std::string_view TakeLine(std::string_view lines, size_t& start) {
  const size_t end = std::min(lines.find('\n', start), lines.size());
  const std::string_view line = WithoutCarriageReturn(lines.substr(start, end - start));
  start = std::min(end + 1, lines.size());
  return line;
}

// Empties what converting `block` wrote, for it to be converted.
void ClearOutput(Block& block) {
  block.output.TakeBack(0);
  block.messages.clear();
  block.failures = 0;
  block.longest_output = 0;
}

// Converts the lines of `block`, from before the blocks before it are
// numbered: a line's number is in its messages alone, so a line converted
// before its number is known and that has any is converted again with it.
void ConvertBlock(Block& block, Converter& converter, Numbering& numbering) {
  ClearOutput(block);
  MessageNotes notes(block);
  const std::string_view lines = LinesOf(block);
  // Line k of the block, from 0.
  long long k = 0;
  for (size_t start = 0; start < lines.size(); ++k) {
    const std::string_view line = TakeLine(lines, start);
    const bool numbered = block.numbered.load(std::memory_order_acquire);
    const size_t told = block.messages.size();
    uint64_t failed =
        ConvertLine(line, numbered ? block.first_number + k : 0, converter, block, notes);
    if (!numbered && block.messages.size() > told) {
      block.output.TakeBack(notes.line_start);
      block.messages.resize(told);
      numbering.Wait(block);
      failed = ConvertLine(line, block.first_number + k, converter, block, notes);
    }
    block.failures += failed;
    block.longest_output = std::max(block.longest_output, block.output.size() - notes.line_start);
  }
}

// Finds the rows of the lines of `block`, with `converter`, which gives
// duplicates, as in a text that starts with them; numbered first: a row's
// messages name its line. False where memory ran out: the lines from where
// no link was last held on are left to SettleBlock, and the converter may
// still hold one.
bool FindRows(Block& block, Converter& converter, RowMarks& marks, Numbering& numbering) {
  numbering.Wait(block);
  ClearOutput(block);
  block.rows.clear();
  block.held_after.clear();
  block.found_lines = 0;
  block.found_end = 0;
  MessageNotes notes(block);
  marks.block = &block;
  const std::string_view lines = LinesOf(block);
  try {
    long long k = 0;
    for (size_t start = 0; start < lines.size(); ++k) {
      marks.line = k;
      notes.line_start = block.output.size();
      converter.Convert(TakeLine(lines, start), block.first_number + k, block.output, notes);
      block.longest_output = std::max(block.longest_output, block.output.size() - notes.line_start);
      if (converter.holding()) {
        block.held_after.push_back(k);
      } else {
        block.found_lines = k + 1;
        block.found_end = start;
      }
    }
    // The link held at the end is found again in order; the next block
    // starts with none.
    marks.line = k;
    converter.Finish(block.output, notes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Writes what finding the rows of `block` wrote, settled by the sink's
// converter as if it read the lines in order: it converts the lines at the
// block's start while it holds a link from the block before, or finding
// held one, then takes each row found after those up to found_lines that is
// no duplicate, then converts the rest. False once output has failed.
bool SettleBlock(Block& block, BlockSink& sink) {
  Converter& in_order = sink.InOrder();
  const std::string_view lines = LinesOf(block);
  long long k = 0;
  size_t start = 0;
  const auto convert = [&] { return sink.Input(TakeLine(lines, start), block.first_number + k++); };
  size_t held = 0;
  const auto finding_held_after = [&](long long line) {
    while (held < block.held_after.size() && block.held_after[held] < line)
      ++held;
    return held < block.held_after.size() && block.held_after[held] == line;
  };
  while (k < block.lines && (in_order.holding() || (k > 0 && finding_held_after(k - 1)))) {
    if (!convert()) return false;
  }
  if (k < block.found_lines) {
    Output& out = sink.out();
    // Output failed is told where a line with messages starts, as by
    // WriteBlock.
    long long checked = -1;
    for (size_t i = 0; i < block.rows.size() && block.rows[i].line < block.found_lines; ++i) {
      const Block::Row& row = block.rows[i];
      if (row.line < k || !in_order.Take(row.state, row.address)) continue;
      size_t at = i > 0 ? block.rows[i - 1].output_end : 0;
      size_t message = i > 0 ? block.rows[i - 1].messages_end : 0;
      if (message < row.messages_end && row.line != checked) {
        checked = row.line;
        if (!sink.ok()) return false;
      }
      for (; message < row.messages_end; ++message) {
        out.Append(block.output.text(at, block.messages[message].at));
        at = block.messages[message].at;
        sink.messages().Append(block.messages[message].text);
      }
      out.Append(block.output.text(at, row.output_end));
      block.failures += row.failures;
    }
    k = block.found_lines;
    start = block.found_end;
  }
  while (k < block.lines) {
    if (!convert()) return false;
  }
  sink.EndBlock();
  return sink.ok();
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
      : options(given),
        most_workers(workers),
        sink(to),
        numbering(2 * workers),
        own(workers),
        converted(2 * workers) {}

  // One worker: two blocks of its own; reads into one, counts its lines,
  // converts them and hands the block over for writing, until the reading
  // stops.
  void Work(unsigned me) {
    platform::SystemCharsets charsets;
    RowMarks marks;
    std::optional<Converter> converter;
    converter.emplace(options, charsets, options.extract ? &marks : nullptr);
    for (;;) {
      std::unique_ptr<Block> block = TakeBlock(me);
      if (!(in_file ? ReadFileBlock(*block) : ReadStreamBlock(*block))) {
        Release(std::move(block));
        return;
      }
      numbering.Counted(*block);
      if (!options.extract) {
        ConvertBlock(*block, *converter, numbering);
      } else if (!FindRows(*block, *converter, marks, numbering)) {
        converter.emplace(options, charsets, &marks);
      }
      Converted(std::move(block));
    }
  }

  // Called with `mutex` held. False where the system has no thread or
  // memory to give: the workers there are carry on.
  bool StartWorker() {
    const unsigned me = static_cast<unsigned>(threads.size());
    try {
      while (own[me].blocks.size() < 2) {
        own[me].blocks.push_back(std::make_unique<Block>());
        own[me].blocks.back()->owner = me;
      }
      threads.emplace_back([this, me] { Work(me); });
    } catch (const std::bad_alloc&) {
      no_more_threads = true;
      return false;
    } catch (const std::system_error&) {
      no_more_threads = true;
      return false;
    }
    return true;
  }

  // One more worker, where more is read than one converts.
  void MoreWorkers() {
    std::lock_guard<std::mutex> lock(mutex);
    if (threads.size() < most_workers && !no_more_threads) StartWorker();
  }

  // A block of this worker's, once one is back from being written.
  std::unique_ptr<Block> TakeBlock(unsigned me) {
    Worker& worker = own[me];
    std::unique_lock<std::mutex> lock(mutex);
    worker.returned.wait(lock, [&] { return !worker.blocks.empty(); });
    std::unique_ptr<Block> block = std::move(worker.blocks.back());
    worker.blocks.pop_back();
    return block;
  }

  // Gives a block back to the worker that reads into it.
  void Release(std::unique_ptr<Block> block) {
    Worker& worker = own[block->owner];
    {
      std::lock_guard<std::mutex> lock(mutex);
      worker.blocks.push_back(std::move(block));
    }
    worker.returned.notify_one();
  }

  // Whether no more blocks are to be read.
  bool Stopped() const { return reading_stopped || failed; }

  // Reads the next block of a stream into `block`, at this worker's turn:
  // what has arrived, up to a window, after the line the last read cut.
  // False once the reading has stopped.
  bool ReadStreamBlock(Block& block) {
    {
      std::lock_guard<std::mutex> lock(read_mutex);
      if (Stopped()) return false;
      block.index = next_index++;
      block.numbered = false;
      block.why = ReadArrived(block);
      if (block.why != Why::Reading) reading_stopped = true;
    }
    block.lines_begin = 0;
    block.lines = CountLines(std::string_view(block.window.get(), block.lines_end));
    return true;
  }

  // Called with `read_mutex` held: the whole lines that have arrived, after
  // the cut, and why the reading stops after them where it does.
  Why ReadArrived(Block& block) {
    char* const window = block.window.get();
    block.lines_end = 0;
    for (;;) {
      const size_t filled = cut.size();
      if (filled >= kWindowSize / 2) return Why::LongLine;
      std::memcpy(window, cut.data(), filled);
      const long got = input->Read(window + filled, kWindowSize - filled, block.reason);
      if (got < 0) return Why::ReadError;
      if (got == 0) {
        block.lines_end = filled;
        cut.clear();
        return Why::End;
      }
      const size_t end = filled + static_cast<size_t>(got);
      const size_t last = std::string_view(window + filled, end - filled).rfind('\n');
      if (last == std::string_view::npos) {
        cut.assign(window, end);
        continue;
      }
      block.lines_end = filled + last + 1;
      cut.assign(window + block.lines_end, end - block.lines_end);
      if (static_cast<size_t>(got) >= kBusyRead) MoreWorkers();
      return Why::Reading;
    }
  }

  // Reads the next stretch of a file into `block`, while other workers
  // read theirs: from the byte before it, which tells whether a line starts
  // at its first, on to the end of the last line that starts in it. False
  // once the reading has stopped.
  bool ReadFileBlock(Block& block) {
    if (Stopped()) return false;
    block.index = next_index++;
    block.numbered = false;
    const char* const window = block.window.get();
    const long long stretch_start = start + static_cast<long long>(block.index * kStretch);
    // The byte before the stretch tells whether a line starts at its first;
    // the reading starts at most 63 bytes before that one.
    const size_t before =
        block.index == 0 ? 0 : static_cast<size_t>(stretch_start - 1) % kAlignment + 1;
    const size_t stretch_end = before + kStretch;
    const long long from = stretch_start - static_cast<long long>(before);
    size_t filled = 0;
    Why read = ReadInto(block, from, stretch_end + kTail, filled);
    size_t begin = 0;
    if (before > 0) {
      const size_t first = before - 1;
      const size_t last = std::min(filled, stretch_end - 1);
      const void* found = first < last ? std::memchr(window + first, '\n', last - first) : nullptr;
      begin = found ? static_cast<size_t>(static_cast<const char*>(found) - window) + 1 : filled;
    }
    size_t end = begin;
    // The last line that starts in the stretch ends at the first line break
    // from the stretch's last byte on.
    for (size_t looked = std::min(filled, stretch_end - 1); begin < filled;) {
      if (const void* found = std::memchr(window + looked, '\n', filled - looked)) {
        end = static_cast<size_t>(static_cast<const char*>(found) - window) + 1;
        break;
      }
      if (read == Why::End) {
        // The input ends in a line without its line break.
        end = filled;
        break;
      }
      if (read == Why::ReadError || filled == kWindowSize) {
        // The lines up to the one cut short, which stays unconverted.
        if (read == Why::Reading) read = Why::LongLine;
        const size_t last = std::string_view(window + begin, filled - begin).rfind('\n');
        end = last == std::string_view::npos ? begin : begin + last + 1;
        break;
      }
      looked = filled;
      read = ReadInto(block, from, std::min(kWindowSize, 2 * filled - stretch_end), filled);
    }
    block.lines_begin = begin;
    block.lines_end = end;
    block.lines = CountLines(std::string_view(window + begin, end - begin));
    // Lines after those, where the file ended, start in the next stretch.
    block.why = read == Why::End && end < filled ? Why::Reading : read;
    block.resume = from + static_cast<long long>(end);
    if (block.why != Why::Reading) reading_stopped = true;
    // A whole stretch of lines: more follow, likely. (Not a stretch inside
    // a line too long for a block, after which one thread reads on.)
    if (block.why == Why::Reading && end > begin) MoreWorkers();
    return true;
  }

  // Reads the file from `from` into the window of `block`, past the
  // `filled` bytes it holds, until it holds `size`: End where the file ends
  // first.
  Why ReadInto(Block& block, long long from, size_t size, size_t& filled) {
    while (filled < size) {
      const long got = input->ReadAt(block.window.get() + filled, size - filled,
                                     from + static_cast<long long>(filled), block.reason);
      if (got < 0) return Why::ReadError;
      if (got == 0) return Why::End;
      filled += static_cast<size_t>(got);
    }
    return Why::Reading;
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
      // Numbered by now: every block before it has been counted.
      const bool dropped = written->dropped;
      if (!dropped && !failed)
        failed = !(options.extract ? SettleBlock(*written, sink) : WriteBlock(*written, sink));
      if (written->longest_output > kBlockSize) written->output.Release();
      lock.lock();
      if (!dropped) stop.failures += written->failures;
      ++next_written;
      Release(std::move(written));
    }
    writing = false;
  }

  const Options& options;
  const unsigned most_workers;
  BlockSink& sink;

  TextInput* input = nullptr;
  // Whether the input is a file, read in stretches at once, from `start`;
  // else a stream, read in turns.
  bool in_file = false;
  long long start = 0;
  // The blocks are numbered as they are read: in a stream's turns, or as
  // each worker takes the next stretch of a file.
  std::atomic<uint64_t> next_index{0};
  std::atomic<bool> reading_stopped{false};
  // Taken for each read of a stream, in turns, with the line it cut.
  std::mutex read_mutex;
  std::string cut;

  Numbering numbering;
  // Its failures under write_mutex, the rest the numbering's.
  Stop stop;

  std::mutex mutex;
  // Each worker's blocks that are not in flight, and a signal that one came
  // back.
  struct Worker {
    std::vector<std::unique_ptr<Block>> blocks;
    std::condition_variable returned;
  };
  std::vector<Worker> own;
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
  s.in_file = input.ReadsAtPlaces(s.start);
  s.next_index = 0;
  s.next_written = 0;
  s.reading_stopped = false;
  s.cut.clear();
  s.stop = Stop();
  s.numbering.Start(s.stop);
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
  if (s.failed) {
    s.stop.why = Stop::OutputFailed;
  } else if (s.in_file) {
    // Whatever reads the input on, after a long line or another program
    // after this one, reads from the first line not converted.
    if (!input.Seek(s.numbering.resume(), s.stop.reason)) s.stop.why = Stop::ReadError;
  } else {
    s.stop.cut = std::move(s.cut);
  }
  return std::move(s.stop);
}

}  // namespace tarvik::cli
