#pragma once
// The lines of one input converted on a pool of threads and written in the
// order they came. Each worker reads a block of the input into a window of
// its own (up to 1 MiB), numbers its lines after those of the blocks before
// it, and converts them with a Converter of its own into a buffer of its
// own, noting where each message fell among the output. Blocks are written
// one after the other, in the order read, by whichever worker holds the
// next one, line by line: exactly what converting the lines one at a time
// writes, messages and their order included. Reading the input into the
// core that converts it copies it once.
//
// A file that can be read at any place is cut into stretches of 512 KiB,
// which the workers read at once, each the next one free: a block holds the
// lines that start in its stretch, the last read on to its end. Anything
// else (a pipe, a terminal, UTF-16) is read in turns: each worker reads
// what has arrived, into its block, and hands the line cut at its end to
// the next reader; input that arrives slowly is answered as it arrives.
// Only the read itself is done in turn; the lines are counted and numbered
// after.
//
// Each worker has two blocks, so memory stays bounded whatever the size of
// the input. The first worker starts with the reading; another starts
// whenever a read brings 32 KiB or more (a whole stretch, of a file), up to
// the number asked for.
//
// With --extract, which joins links broken across lines and writes each
// address once, each worker finds the rows of its block as if the text
// started there, duplicates too, and notes after which lines it held a link
// that may go on. What depends on the lines before is settled as each block
// is written, by the sink's own converter, which has read every line before
// in order: it takes each row found that is no duplicate of those before,
// and converts itself the lines that finding could not settle, those at the
// block's start while it holds a link from the block before (until neither
// it nor the finding holds one) and those at the block's end from where the
// finding last held none.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cli/converter.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/text_input.h"

namespace tarvik::cli {

// "line N: too long to convert in memory\n"
std::string TooLongMessage(long long number);

// A line as it is converted: without the carriage return of a CRLF.
inline std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Where a pool writes its blocks: one worker at a time, in order.
class BlockSink {
 public:
  virtual ~BlockSink() = default;
  virtual Output& out() = 0;
  virtual Output& messages() = 0;
  // Checked after each line written: false once output has failed, and
  // then nothing more is written.
  virtual bool ok() = 0;
  // Writes what has gathered, at the end of each block.
  virtual void EndBlock() = 0;

  // With --extract: the converter that has converted every line before the
  // block being written, in order.
  virtual Converter& InOrder() = 0;
  // Converts line `number` on it, as the lines one at a time are, and
  // writes it; false once output has failed.
  virtual bool Input(std::string_view line, long long number) = 0;
};

class LinePool {
 public:
  // `workers` at least 1. The sink is the pool's while Read runs. Keeps
  // `options` by reference: it must outlive the pool, so a temporary is
  // refused.
  LinePool(const Options& options, unsigned workers, BlockSink& sink);
  LinePool(const Options&& options, unsigned workers, BlockSink& sink) = delete;
  ~LinePool();
  LinePool(const LinePool&) = delete;
  LinePool& operator=(const LinePool&) = delete;

  struct Stop {
    enum Why {
      Reading,       // (not yet stopped)
      End,           // the input ended, its last line converted
      ReadError,     // `reason` says why; `cut` is the line it cut
      LongLine,      // `cut` is the start of a line too long for a block; of
                     // a file, the input reads on from that line
      OutputFailed,  // a write failed or the reader of the output went away
      NoThread,      // the system had no thread (or memory) to start one:
                     // nothing was read
    } why = Reading;
    std::string reason;
    std::string cut;
    // The lines read and converted, numbered from 1.
    long long lines = 0;
    // Of those, the lines that failed --strict or memory.
    uint64_t failures = 0;
  };
  // Reads and converts the lines of `input`, until it ends or the reading
  // stops, and returns when everything converted is written.
  Stop Read(TextInput& input);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvik::cli
