#pragma once
// A batch: every link in a text (a page, a post, a list), read into rows and
// counted. One way for every front end: the CLI's --extract, the page's
// batch panel, the browser extension.
//
// Rows come in the order of the text, one for each distinct address:
//   - each link that Extractor finds, read with Reader;
//   - a line that holds no link and is, its wrappers taken off, one address
//     ("scheme://...", or "magnet:?..."): counted and read as a link is, so
//     that a list of links and addresses gives a row for each;
//   - a word of a line without a link that is a link damaged beyond
//     recognition: a prefix that is not whole ("thunder:/QUFo..."), or the
//     Base64 text of a link without its prefix ("QUFodHRw...") — a failed row.
// Each row is in one of three states:
//   - converted: an address read whole (perhaps with warnings, such as a
//     charset that stays unsure);
//   - incomplete: an address, but the link was cut short, lacked padding or
//     markers, or where it ends across a break was a guess (a warning, and
//     under --strict an error): the address may be cut, so downloads leave
//     it out unless the user asks for it;
//   - failed: no address (no Base64 text, nothing that decodes), or an input
//     that --strict rejects.
// A converted address seen before is a duplicate, counted and given no row;
// so is an incomplete one seen before in either state. Failed rows are all
// given. Other lines with text are counted as lines without a link.
//
// A text may be read in pieces on several threads at once: a batch that gives
// duplicates (Duplicates::Given) gives every row, and the batch that has read
// the text up to where those rows stand settles them, in order, with Take.

#include <cstdint>
#include <string>
#include <string_view>

#include "reading/charsets.h"
#include "reading/extract.h"
#include "reading/reader.h"

namespace tarvik::reading {

enum class RowState { Converted, Incomplete, Failed };

struct BatchRow {
  // The line the input starts on.
  long long line = 0;
  RowState state = RowState::Converted;
  // The link as found (see FoundLink::text), or the address or word of the
  // line; valid during the call.
  std::string_view input;
  // Its reading: the address and its warnings (the reason a row failed is
  // among them, or is the reading's error). The sink may add to it.
  Reading& reading;
};

struct BatchCounts {
  uint64_t converted = 0;
  uint64_t incomplete = 0;
  uint64_t failed = 0;
  uint64_t duplicates = 0;
  // Lines with text but no link, no address and no damaged link.
  uint64_t other_lines = 0;
};

class BatchSink {
 public:
  virtual void Row(BatchRow& row) = 0;

 protected:
  ~BatchSink() = default;
};

// Whether `word` (no blank in it) may be an address or a damaged link, to be
// looked at whole: past a few bytes of wrappers, it starts with "scheme:",
// or it is Base64 text that decodes as a link's payload starts, with its
// padding, up to a few bytes of wrappers.
bool MayBeRow(std::string_view word);

// Whether a word of `line` (words are parted by blanks and tabs) MayBeRow:
// what Batch asks of each line that holds no link, the most of a page, so
// it is answered without a look at every word.
bool MayHoldRows(std::string_view line);
// The same, given Base64Bytes(line, 0) and, as `may_hold_colon`, whether the
// line may hold a ":".
bool MayHoldRows(std::string_view line, uint64_t first_block, bool may_hold_colon);

enum class Duplicates {
  Counted,  // counted and given no row
  Given,    // every row given, and none counted (lines without a link are)
};

class Batch : private FoundSink {
 public:
  // `options.from`, where given, keeps the links of that form only (and
  // reads every address as it reads links: the dialog's way).
  Batch(const ReadOptions& options, Charsets& charsets,
        Duplicates duplicates = Duplicates::Counted);

  // Reads line `number` of a text (without its line break); gives `sink`
  // the rows it completes. A link that may go on in the next line waits for
  // it.
  void Feed(std::string_view line, long long number, BatchSink& sink);
  // The end of a text: gives what waits. The counts and the addresses seen
  // go on into the next text.
  void Finish(BatchSink& sink);

  // Feeds every line of `text` (LF or CRLF, the last one with or without
  // its line break), numbered from 1, then Finish.
  void ReadText(std::string_view text, BatchSink& sink);

  // Whether a link that may go on in the next line waits for it.
  bool holding() const { return extractor_.holding(); }

  // Whether a row in `state` of `address`, which a batch that gives
  // duplicates gave for the lines after those this one has read, is to be
  // given: as Feed decides it for a row of its own, and counted so.
  bool Take(RowState state, std::string_view address);

  const BatchCounts& counts() const { return counts_; }

 private:
  void Link(FoundLink& link) override;
  void Line(std::string_view line, long long number) override;
  void LineWithoutLink(std::string_view line, long long number, uint64_t first_block,
                       bool may_hold_colon);
  void Give(std::string_view input, long long line, RowState state);

  ReadOptions options_;
  const Duplicates duplicates_;
  Reader reader_;
  Reading reading_;
  Extractor extractor_;
  DistinctAddresses converted_;
  DistinctAddresses incomplete_;
  BatchCounts counts_;
  // The last link that was read to an address (converted or incomplete),
  // and whether where it ends was a guess; empty after a failed one.
  std::string last_link_;
  bool last_guessed_ = false;
  BatchSink* sink_ = nullptr;
};

}  // namespace tarvik::reading
