#pragma once
// Finds the links in free text (an HTML page, a forum post, a mail, a log,
// JSON), fed line by line. Linear in the length of the text.
//
// A link is recognised by its scheme's name, in any case, and a separator
// written as ":" and "//" plainly, full-width ("：", "／"), percent-encoded
// ("%3A%2F%2F", as in a URL's query) or escaped as JSON writes them ("\/",
// "\u003a"). What pages put into a long word so that it may wrap comes off
// its Base64 text: zero-width characters, soft hyphens, "<wbr>"; and JSON's
// escapes of "/", "+" and "=", and quoted-printable's "=3D", are undone.
//
// Posts also break a link's Base64 text where they wrap it: at a line's end
// (the rest on the next line, perhaps indented, perhaps after the "=" of a
// quoted-printable soft break), or inside a line at blanks, a tab, a no-break
// space or "<br>". A break is joined only where the joined text is what a
// link would be (it decodes whole, with no stray bits, its markers in place,
// to a printable address) and the text before the break does not already end
// well: for a scheme with a back marker, the marker is not there yet; for one
// without, the joined text ends in padding (which says that it ends there),
// or the text alone does not read whole, or its address does not end like a
// file or a folder where the joined one does. Of the joins that read whole,
// only those whose address ends best are taken, and of them the shortest
// unless a longer one ends in padding: prose after a link's rest may read
// whole with it too. Where the text alone and a join of whole lines both
// read whole and neither is settled (they end alike, or the join ends worse
// than a folder's address does), where the link ends is a guess: it is given
// as it stands before the break, marked so. The text after a break is never
// taken when it starts a link or an address: two links separated by a blank
// stay two links. A link glued to the word after it ends where its text last
// reads whole.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/converter_field.h"

namespace tarvik::reading {

struct FoundLink {
  // The link for Reader to read: its scheme's prefix (as it stands when it
  // was percent-encoded), then its Base64 text, with what pages insert taken
  // out. A joined break is a line break ("\n"); a blank that the joined text
  // reads as "+" stays a blank; the reading repairs both and says so. A
  // prefix with no Base64 text keeps the word after it ("thunder://!!!!"),
  // which reads as a failure.
  std::string text;
  // The line it starts on.
  long long line = 0;
  // Whether where it ends is a guess: it reads whole as it is, and also
  // with the text after a break joined, which stands as the rest of a link
  // would and gives an address that ends as well. It is given as it is.
  bool guessed = false;
};

// Where the extractor's findings go, in the order of the text.
class FoundSink {
 public:
  virtual void Link(FoundLink& link) = 0;
  // A line in which no link starts and of which no link took a part, as it
  // was fed (valid during the call).
  virtual void Line(std::string_view line, long long number) = 0;

 protected:
  ~FoundSink() = default;
};

class Extractor {
 public:
  // `only`: find links of this form only.
  explicit Extractor(std::optional<ConverterField> only = std::nullopt);
  ~Extractor();

  // Gives `sink` what line `number` completes. A link whose text runs to the
  // end of a line unfinished may go on in the next lines: it and those lines
  // are held until the link is settled, or Finish comes.
  void Feed(std::string_view line, long long number, FoundSink& sink);
  // The end of the text: what is held comes out.
  void Finish(FoundSink& sink);

  // Whether a link that may go on in the next line is held: while none is,
  // a line that holds no separator (see SeparatorStarts) goes to the sink's
  // Line as it is, and a caller that has looked may give it there itself.
  bool holding() const;

 private:
  struct Chain;
  void Scan(std::string_view line, long long number, size_t from, bool touched, bool may_hold,
            FoundSink& sink);
  void Continue(std::string_view line, long long number, FoundSink& sink);
  std::pair<size_t, size_t> Settle(std::string_view current, FoundSink& sink);
  void SettleHeld(std::string_view current, long long number, bool has_current, FoundSink& sink);

  std::optional<ConverterField> only_;
  std::string unescaped_;
  std::unique_ptr<Chain> chain_;
};

// The links in a text of one or more lines (LF or CRLF), as Extractor finds
// them: how many, the first, and how many of the others differ from it.
struct LinksInText {
  int count = 0;
  std::string first;
  int others = 0;
};
LinksInText FindLinks(std::string_view text);

// Remembers the addresses seen, so that each distinct one is given once.
class DistinctAddresses {
 public:
  // Whether `bytes` was not seen before; remembers it.
  bool Insert(std::string_view bytes);
  bool Contains(std::string_view bytes) const;

 private:
  // Where an address is kept: its index in `kept_` plus one (0 in a free
  // slot) and the high bits of its hash, which tell most others apart
  // without a look at their bytes.
  struct Slot {
    uint32_t tag = 0;
    uint32_t index = 0;
  };

  // The slot that holds `bytes`, or the free one where it would go.
  size_t Find(std::string_view bytes, size_t hash) const;
  // A copy of `bytes` in the blocks, which never move.
  std::string_view Keep(std::string_view bytes);

  // Open addressing in a power of two of slots, at most half of them used:
  // a look is mostly one slot of eight bytes, where a node per address costs
  // a few misses of the cache once the addresses are many.
  std::vector<Slot> slots_;
  // Each address kept, with its hash for the slots of a larger table.
  struct Kept {
    std::string_view bytes;
    size_t hash = 0;
  };
  std::vector<Kept> kept_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* room_ = nullptr;
  size_t room_left_ = 0;
};

}  // namespace tarvik::reading
